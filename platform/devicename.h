#pragma once

#include <filesystem>

namespace platform {

// Whether Windows reads this file name as a device rather than a file: CON,
// PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case, with any
// extension and with dots or spaces after the name or at the end. Told the
// same on every platform, so that the rule can be tested anywhere.
bool isWindowsDeviceName(const std::filesystem::path& name);

// The bare name NUL (any case): Windows' /dev/null.
bool isNullDeviceName(const std::filesystem::path& name);

// Whether the last name of the path is a device where the program runs: the
// rule above on Windows, never elsewhere (a device there has a path of its own).
bool namesADevice(const std::filesystem::path& path);

} // namespace platform

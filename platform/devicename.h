#pragma once

#include <filesystem>

namespace platform {

// Whether Windows reads this file name as a device rather than a file: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9, COM¹ to COM³, LPT1 to LPT9 and
// LPT¹ to LPT³, in any case, with any extension, with a colon, and with dots
// or spaces after the name or at the end; and every path under \\.\. Told the
// same on every platform, so that the rule can be tested anywhere.
bool isWindowsDeviceName(const std::filesystem::path& name);

// The name Windows writes for a path: its last name without the dots and
// blanks that end it ("pp.txt. " is written as "pp.txt"). Told the same on
// every platform; nameAsWritten applies it only on Windows.
std::filesystem::path windowsNameAsWritten(const std::filesystem::path& path);
std::filesystem::path nameAsWritten(const std::filesystem::path& path);

// The bare name NUL (any case): Windows' /dev/null.
bool isNullDeviceName(const std::filesystem::path& name);

// Whether the last name of the path is a device where the program runs: the
// rule above on Windows, never elsewhere (a device there has a path of its own).
bool namesADevice(const std::filesystem::path& path);

// Whether the path names a standard stream or a device rather than a file in
// a folder: /dev/stdout, /proc/self/fd/1, a FIFO, a socket, a terminal or a
// disk where the program runs, and the devices above on Windows.
bool namesAStreamOrDevice(const std::filesystem::path& path);

} // namespace platform

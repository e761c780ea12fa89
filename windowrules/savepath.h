#pragma once

#include <filesystem>
#include <optional>

namespace windowrules {

// The path a run writes to for a name confirmed in the save dialog: the name
// made absolute, ".txt" added to a name without extension unless a file of
// that name exists; a name in a folder that does not exist gives nothing, as
// a cancel would.
std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed);

// The folder of a confirmed name when that folder does not exist: the window
// says so and asks again, as the platform's own dialog does on Windows.
std::optional<std::filesystem::path> missingFolder(const std::filesystem::path& confirmed);

// Whether a confirmed name is a device's, not a file's (on Windows: NUL,
// COM1, aux.txt, …): the window says so and asks again.
bool namesADevice(const std::filesystem::path& confirmed);

} // namespace windowrules

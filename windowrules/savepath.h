#pragma once

#include <filesystem>
#include <optional>

namespace windowrules {

// The path a run writes to for a name confirmed in the save dialog: the name
// made absolute, ".txt" added to a name without extension unless a file of
// that name exists; a name in a folder that does not exist gives nothing, as
// a cancel would.
std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed);

} // namespace windowrules

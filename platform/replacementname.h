#pragma once

#include <filesystem>

namespace platform {

// The file a name reaches through its links (the name itself when it is none).
std::filesystem::path fileReachedBy(const std::filesystem::path& name);

// Where the replacement of an existing file is written: beside the file that
// the name reaches through its links, named .NAME.kombinace.
std::filesystem::path replacementPath(const std::filesystem::path& name);

} // namespace platform

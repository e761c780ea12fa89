#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A file name as messages show it and a shell reads it back, in the manner of
// coreutils' shell-escape quoting: a name of ordinary characters stays as it
// is; one with spaces or shell characters goes in '…'; control characters,
// direction overrides and bytes that are not UTF-8 are written as $'\n',
// $'\u202E' or $'\377', so no name can change what a message says.
std::string quotedName(const std::string& name);

// quotedName of a path.
std::string quotedPath(const std::filesystem::path& path);

} // namespace platform

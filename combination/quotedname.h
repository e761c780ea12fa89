#pragma once

#include <filesystem>
#include <string>

namespace combination {

// A file name as messages show it and a shell reads it back, in the manner of
// coreutils' shell-escape quoting: a name of ordinary characters stays as it
// is; one with spaces or shell characters goes in '…'; control characters,
// direction overrides and bytes that are not UTF-8 are written as $'\n',
// $'\u202E' or $'\377', so no name can change what a message says.
std::string quotedName(const std::string& name);

// A path as UTF-8 text (on POSIX its bytes as they are).
std::string utf8Path(const std::filesystem::path& path);

// The path that UTF-8 text names (on POSIX its bytes as they are).
std::filesystem::path pathFromUtf8(const std::string& text);

// quotedName of a path.
std::string quotedPath(const std::filesystem::path& path);

} // namespace combination

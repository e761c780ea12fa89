#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A file name as messages show it and the platform's shell reads it back:
// shellQuotedName on POSIX, cmdQuotedName on Windows.
std::string quotedName(const std::string& name);

// A file name as a POSIX shell reads it, in the manner of coreutils'
// shell-escape quoting: a name of ordinary characters stays as it is; one with
// spaces or shell characters goes in '…'; control characters, direction
// overrides and bytes that are not UTF-8 are written as $'\n', $'\u202E' or
// $'\377', so no name can change what a message says.
std::string shellQuotedName(const std::string& name);

// A file name as cmd.exe reads it: a name of ordinary characters stays as it
// is; one with a space or a character that cmd.exe treats specially goes in
// "…". Characters that cannot be typed (control characters, direction
// overrides, text that is not UTF-8) are shown as <U+202E> or <FF>, so no name
// can change what a message says.
std::string cmdQuotedName(const std::string& name);

// How exactly the quoted name, given to the platform's shell, names the file.
enum class NameReading {
    Exact,
    // cmd.exe puts an environment variable in place of %NAME%, even in quotes,
    // where a variable of that name exists.
    VariablesMayExpand,
    // Some of its characters are shown as <U+…>, not as themselves.
    NotTypable,
};
NameReading cmdNameReading(const std::string& name);
// cmdNameReading on Windows; a POSIX shell reads every quoted name exactly.
NameReading nameReading(const std::filesystem::path& path);

// quotedName of a path.
std::string quotedPath(const std::filesystem::path& path);

} // namespace platform

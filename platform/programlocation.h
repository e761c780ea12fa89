#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// This program's own executable, by its full path; empty where the system does not say.
std::filesystem::path ownExecutable();

// The file a command line that names a program by `name` alone starts: the
// first executable of that name in the folders of PATH (on Windows with .exe),
// as a shell or cmd.exe in another folder finds it; nothing when none is there.
std::optional<std::filesystem::path> foundOnPath(const std::string& name);

// The name of the executable of kombinace-cli as it is installed ("kombinace-cli.exe" on Windows).
std::string cliFileName();

// What each platform's file gives the search on PATH.
namespace programlocation {
bool isExecutableFile(const std::filesystem::path& path);
// PATH's value, UTF-8.
std::string pathVariable();
char pathListSeparator();
} // namespace programlocation

} // namespace platform

#pragma once

#include <filesystem>

namespace windowrules {

// The kombinace-cli that a window's printed command should start: the one
// beside the window's executable (installed, in the zip), or in a build tree
// the one in cli/ beside the window's own folder; empty where there is none.
std::filesystem::path cliBesideWindow(const std::filesystem::path& window);

// Lets every command the window prints start that kombinace-cli, from any folder.
void nameTheCliInCommands();

} // namespace windowrules

#pragma once

#include <filesystem>
#include <vector>

namespace cli {

// kombinace-cli with its arguments (without the program's name); the exit code.
int runProgram(const std::vector<std::filesystem::path>& arguments);

} // namespace cli

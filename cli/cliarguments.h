#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

struct CliRequest {
    enum class Action { Generate, Stats, Help, Version };
    Action action = Action::Help;
    int length = 0;
    std::filesystem::path file;
    bool standardOutput = true;
    // Complete the file that an interrupted run of this length began.
    bool resume = false;
};

// A request, or the reason in Czech why the arguments make none.
struct ParseResult {
    CliRequest request;
    std::string error;
    bool ok() const { return error.empty(); }
};

ParseResult parseArguments(const std::vector<std::filesystem::path>& arguments);

std::string usageText();

std::string versionText();

} // namespace cli

#pragma once

#include "run/generationrun.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct CliRequest {
    enum class Action { Generate, Stats, Check, Help, Version };
    Action action = Action::Help;
    int length = 0;
    // Where and what the run writes, or what --check reads.
    run::OutputTarget target{{}, true};
    // --first or --last was given.
    bool ranged = false;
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

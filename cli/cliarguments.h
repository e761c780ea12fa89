#pragma once

#include "combination/lines.h"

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
    std::filesystem::path file;
    bool standardOutput = true;
    // Complete the file that an interrupted run of this output began.
    bool resume = false;
    combination::LineFormat format = combination::LineFormat::Numbered;
    // The lines first to last, both included; nothing: to the end.
    std::int64_t first = 0;
    std::optional<std::int64_t> last;
    bool ranged = false;
    // Parts of at most this many bytes.
    std::optional<std::uint64_t> splitSize;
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

#pragma once

#include "spacecheck.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace combination {

// Where a run writes: a file, or the process's standard output.
struct OutputTarget {
    std::filesystem::path path;
    bool standardOutput = false;
};

// What a run needs from the program that starts it: the window or the command line.
class RunFrontEnd {
public:
    virtual ~RunFrontEnd() = default;

    // Nothing when the user cancelled.
    virtual std::optional<OutputTarget> askOutputTarget() = 0;
    virtual int readLength() = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    // Called at index 0, every stride items after it, and once with (total, total) at the end.
    virtual void reportProgress(std::int64_t index, std::int64_t total) = 0;
    virtual void showInformation(const std::string& text) = 0;
};

struct RunOptions {
    FreeSpaceQuery freeSpace = systemFreeSpace;
};

// 100 items between progress reports for small counts, 1000 from 2000 items on.
std::int64_t progressStride(std::int64_t count);

// The whole generation run. Returns false when the user cancelled. On a
// failure the file is released and the start control is enabled again before
// the OutputError leaves this function.
bool runGeneration(RunFrontEnd& frontEnd, const RunOptions& options = {});

} // namespace combination

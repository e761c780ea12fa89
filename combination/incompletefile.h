#pragma once

#include "generationrun.h"

#include <string>

namespace combination {

// What an interrupted run tells the user, in Czech: which file is incomplete
// and how many lines it holds, and the command that completes it.
struct IncompleteFileText {
    std::string state;
    std::string completion;
};

IncompleteFileText describeIncompleteFile(const RunResult& result);

} // namespace combination

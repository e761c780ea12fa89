#pragma once

#include "run/generationrun.h"

#include <string>

namespace command {

// The kombinace-cli command that completes the file a stopped run left: the
// run's own options with --resume, its length and its file; empty for a run
// onto standard output, which cannot be completed.
std::string resumeCommand(const run::RunResult& result);

} // namespace command

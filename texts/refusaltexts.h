#pragma once

#include "combination/splitplan.h"
#include "platform/outputerror.h"
#include "run/outputcheck.h"
#include "run/resumepoint.h"

#include <string>

namespace texts {

// The headline of a failed output: "Access denied", "Disk Full" or, for a disk that failed, "I/O error".
std::string outputErrorHeadline(platform::OutputError::Kind kind);

// Why the output could not be written: the operating system's reason, or the
// sentence for what kombinace found (a lock, a lack of space, a stray part).
std::string outputErrorReason(const platform::OutputError& error);

// Why a file cannot be completed, for a file that is no beginning of the output.
std::string resumeRefusalText(const run::ResumeRefused::Facts& facts);

// Where a checked file departs from the output, or "v pořádku".
std::string checkFindingText(const run::CheckResult& result);

// Why no split plan can be made of the part size.
std::string splitPlanRefusalText(const combination::SplitPlanRefused& refused);

} // namespace texts

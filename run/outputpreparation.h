#pragma once

#include "generationrun.h"
#include "outputparts.h"

#include "combination/outputshape.h"
#include "platform/outputfile.h"

#include <cstdint>
#include <vector>

namespace run {

// An open output: every file of it held, the part it goes on in and the index
// of its first missing line.
struct PreparedOutput {
    HeldFiles files;
    // The parts of an earlier split past this one, removed once the output is complete.
    std::vector<platform::OutputFile> strays;
    std::int64_t startPart = 0;
    std::int64_t first = 0;
};

// Opens the target and prepares it as one step: every file of the output
// held, every check passed, the space of every new file set aside, and the
// part where writing begins. A failure changes no file that existed, removes
// what it created and gives back what it set aside.
PreparedOutput prepareOutput(const OutputTarget& target, const OutputParts& parts, const combination::OutputShape& shape,
                             const RunOptions& options, RunFrontEnd& frontEnd);

// Thrown by prepareOutput when the front end declined to write a file over in
// place: nothing has changed.
struct WritingInPlaceDeclined {};

} // namespace run

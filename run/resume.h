#pragma once

#include "outputcheck.h"

#include "combination/outputshape.h"
#include "platform/outputfile.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace run {

// The file is not a beginning of the output that was to be completed; the
// message says why, in Czech. Nothing has been changed.
class ResumeRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where an interrupted output goes on.
struct ResumePoint {
    // The first line still missing (the count when the file is complete).
    std::int64_t nextIndex = 0;
    // Where that line begins; what the file holds beyond it is a cut line.
    std::uint64_t offset = 0;
};

// Proves that the file is a beginning of the output: every byte of its whole
// lines is compared with the output, and what follows them may only be the
// beginning of the next line, zero bytes (which a crash can leave), or both.
// Throws ResumeRefused when it is not.
ResumePoint findResumePoint(const platform::OutputFile& file, const combination::OutputShape& shape,
                            const ComparisonProgress& progress = {});

} // namespace run

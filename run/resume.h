#pragma once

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

// Proves from its first line, its last whole line and that line's end offset
// that the file is a beginning of the output, without reading it all. Throws
// ResumeRefused when it is not.
ResumePoint findResumePoint(const platform::OutputFile& file, const combination::OutputShape& shape);

} // namespace run

#pragma once

#include "combination/outputshape.h"

#include <filesystem>
#include <string>

namespace run {

// Whether a file holds exactly an output, and if not, where it first departs
// from it, in Czech.
struct CheckResult {
    bool exact = false;
    std::string finding;
};

// Reads the whole file once, beside the lines it should hold. Throws
// OutputError when the file cannot be opened or read.
CheckResult checkOutput(const std::filesystem::path& path, const combination::OutputShape& shape);

} // namespace run

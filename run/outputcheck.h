#pragma once

#include "outputblocks.h"

#include "combination/outputshape.h"
#include "platform/filereader.h"
#include "platform/outputfile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace run {

// Whether a file holds exactly an output, and if not, where it first departs
// from it.
struct CheckResult {
    enum class Finding {
        Exact,
        // `line` differs from `byte` on.
        LineDiffers,
        // The file ends after `byte` bytes of the `size` it should hold, within
        // `line` or just before it.
        LineCut,
        LineMissing,
        // The file goes on past the output's `size` bytes.
        TextAfterLastLine,
    };
    Finding finding = Finding::Exact;
    std::int64_t line = 0;
    std::uint64_t byte = 0;
    std::uint64_t size = 0;

    bool exact() const { return finding == Finding::Exact; }
};

// How far an open file agrees with an output, read from its start.
struct Agreement {
    // Bytes from the start that are exactly the output's.
    std::uint64_t same = 0;
    // The byte after them differs; otherwise the file or the output ended there.
    bool differs = false;
};

// Called with the bytes compared so far and the bytes to compare.
using ComparisonProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Compares the file with the lines of `shape` from the first byte of both,
// as far as both go.
Agreement compareWithOutput(platform::FileReader& file, const combination::OutputShape& shape,
                            const ComparisonProgress& progress = {}, LineMaking making = LineMaking::ThisThread);

// Reads the whole file once, beside the lines it should hold. Throws
// OutputError when the file cannot be opened or read.
CheckResult checkOutput(const std::filesystem::path& path, const combination::OutputShape& shape,
                        LineMaking making = LineMaking::ThisThread);
// The same for a file already open to be read (standard input, say).
CheckResult checkOutput(platform::FileReader& file, const combination::OutputShape& shape,
                        LineMaking making = LineMaking::ThisThread);

} // namespace run

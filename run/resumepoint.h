#pragma once

// Where in one file a resume goes on: the proof that the file is a beginning
// of the output, and the point after its last whole line (resumestart.h
// decides which file that is).

#include "outputcheck.h"

#include "combination/outputshape.h"
#include "platform/outputfile.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace run {

// The file is not a beginning of the output that was to be completed, and
// why. Nothing has been changed.
class ResumeRefused : public std::runtime_error {
public:
    enum class Reason {
        // Only a regular file can be completed.
        NotARegularFile,
        // The file does not begin with the output's first line.
        WrongBeginning,
        // Its end is no line of the output,
        EndIsNoLine,
        // its last whole line is not where it belongs in the output,
        LastLineMisplaced,
        // or text that is no beginning of the next line follows it.
        ForeignTextAfterLastLine,
        // A line before it differs from the output: `line`, from `byte` on.
        LineDiffers,
        // A part of a split set before the one to complete is not whole:
        // `part` should hold `partSize` bytes.
        PartNotWhole,
    };

    struct Facts {
        Reason reason = Reason::WrongBeginning;
        // The length of the output the file was compared with.
        int length = 0;
        std::int64_t line = 0;
        std::uint64_t byte = 0;
        std::filesystem::path part = {};
        std::uint64_t partSize = 0;
        // The file refused where it is not the one named: an unfinished replacement beside it.
        std::filesystem::path file = {};
    };

    explicit ResumeRefused(Facts facts);

    const Facts& facts() const { return m_facts; }

private:
    Facts m_facts;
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
// A file that a power cut left with zeros among the output's bytes (blocks
// not yet synced lost, while later ones and its length were kept) goes on at
// the line that holds the first byte lost, where the zeros run to the end of
// that block and every other byte is the output's own in its place. Throws
// ResumeRefused when it is not.
ResumePoint findResumePoint(const platform::OutputFile& file, const combination::OutputShape& shape,
                            const ComparisonProgress& progress = {}, LineMaking making = LineMaking::ThisThread);

// What a run written in place marks its file with: the output it makes.
std::string inPlaceMarkOf(const combination::OutputShape& shape);

// Where a file that a run in place of `shape` left goes on (it carries that
// run's mark): after the output's bytes that it holds from its start; what
// follows them is what is left of the old file, or a cut line.
ResumePoint pointAfterWrittenInPlace(const platform::OutputFile& file, const combination::OutputShape& shape,
                                     const ComparisonProgress& progress = {}, LineMaking making = LineMaking::ThisThread);

} // namespace run

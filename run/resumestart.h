#pragma once

// Which file a resume starts in: an unfinished replacement beside the name,
// the file itself, or the first part of a set that is not whole
// (resumepoint.h finds where in it).

#include "outputcheck.h"
#include "outputparts.h"
#include "resumepoint.h"

#include "combination/outputshape.h"
#include "platform/outputfile.h"
#include "platform/replacementname.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace run {

// The start of a resumed output: the file or part it goes on in, held, each
// byte it keeps proven first.

// The proof of a resumed output's kept bytes, reported as one progress over
// the whole parts before the resumed one and the resumed part itself.
struct ProofProgress {
    RunFrontEnd& frontEnd;
    std::uint64_t total = 0;
    std::uint64_t before = 0;

    ComparisonProgress from(std::uint64_t start)
    {
        before = start;
        return [this](std::uint64_t done, std::uint64_t partTotal) {
            frontEnd.reportProof(before + done, total != 0 ? total : partTotal);
        };
    }
};

// Where a resumed output goes on: the part, how it is opened, and where in it
// when that is known already.
struct ResumeStart {
    std::int64_t startPart = 0;
    platform::OutputFile::Mode mode = platform::OutputFile::Mode::Resume;
    std::optional<ResumePoint> point = std::nullopt;
    // Why an unfinished replacement that begins as this output and then
    // departs from it was not taken: the news when the file itself cannot be
    // completed either.
    std::optional<ResumeRefused::Facts> damagedReplacement = std::nullopt;
};

// The unfinished replacement of a file that an earlier run of this output
// left beside it, held and proven, with where it goes on.
struct PendingReplacement {
    platform::OutputFile file;
    ResumePoint point;
};

// What the search for an unfinished replacement found: the one taken, if
// any, and why the first that begins as this output and then departs from it
// was refused (the news when nothing else can be completed either).
struct PendingReplacementSearch {
    std::optional<PendingReplacement> found;
    std::optional<ResumeRefused::Facts> damaged;
};

// What was found and not taken is said at once. The parts of a split set
// look in their folder listed once (`listed`).
PendingReplacementSearch pendingReplacementOf(const std::filesystem::path& path, const combination::OutputShape& shape,
                                              ProofProgress& proof, LineMaking making,
                                              const platform::ReplacementsInFolder* listed = nullptr);

// Where a resumed split output goes on: the first part that is not yet whole
// and exactly the output's. Every part before it is proven byte for byte and
// held from here on. That part is completed where it is a beginning of its
// lines (or its unfinished replacement is), and written anew where it is a
// part of an earlier split with other sizes; anything else is refused, and
// nothing has changed.
ResumeStart partToResume(const OutputParts& parts, const combination::OutputShape& whole, HeldFiles& files, ProofProgress& proof,
                         LineMaking making);

// Where a resumed file goes on: in the unfinished replacement that an earlier
// run of this output left beside it, or else in the file itself.
ResumeStart fileToResume(const std::filesystem::path& name, const combination::OutputShape& shape, HeldFiles& files,
                         ProofProgress& proof, LineMaking making);

} // namespace run

#include "resumestart.h"

#include "combination/lines.h"
#include "platform/filereader.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace run {

using combination::OutputShape;
using platform::OutputFile;

namespace {

std::uint64_t sizeOf(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : std::uint64_t(size);
}

// Whether the file holds whole lines of the output, one after another from
// its first line on: a part of an earlier split of the same output.
bool isPartOfAnEarlierSplit(const OutputFile& file, const OutputShape& whole)
{
    // Its first combination says which line it begins with; the proof does the rest.
    platform::FileReader reader(file);
    std::string head(std::size_t(whole.length), '\0');
    head.resize(reader.readAt(0, head.data(), head.size()));
    const std::optional<std::int64_t> index = combination::indexOfCombination(head);
    if (head.size() < std::size_t(whole.length) || !index || *index < whole.first || *index >= whole.end)
        return false;
    OutputShape rest = whole;
    rest.first = *index;
    try {
        findResumePoint(file, rest);
        return true;
    } catch (const ResumeRefused&) {
        return false;
    }
}

bool anyPartAfter(const OutputParts& parts, std::int64_t k)
{
    for (std::int64_t later = k + 1; later < parts.count(); ++later) {
        if (parts.exists(later))
            return true;
    }
    return false;
}

} // namespace

PendingReplacementSearch pendingReplacementOf(const std::filesystem::path& path, const OutputShape& shape,
                                              ProofProgress& proof, LineMaking making,
                                              const platform::ReplacementsInFolder* listed)
{
    PendingReplacementSearch search;
    platform::ReplacementsSeen seen;
    std::optional<ResumePoint> point;
    std::optional<OutputFile> file = OutputFile::openPendingReplacement(
        path,
        [&](const OutputFile& candidate) {
            try {
                point = findResumePoint(candidate, shape, proof.from(proof.before), making);
                return true;
            } catch (const ResumeRefused& refused) {
                if (!search.damaged && refused.facts().reason != ResumeRefused::Reason::WrongBeginning) {
                    search.damaged = refused.facts();
                    search.damaged->file = candidate.pendingReplacement();
                }
                return false;
            }
        },
        seen, listed);
    // Said before anything else, so that a refusal that follows is understood too.
    for (const platform::ForeignReplacement& found : seen.leftAlone)
        proof.frontEnd.reportLeftAlone(found);
    if (!seen.oldFilesRemoved.empty())
        proof.frontEnd.reportOldFilesRemoved(path, seen.oldFilesRemoved);
    if (file)
        search.found.emplace(PendingReplacement{std::move(*file), *point});
    return search;
}

ResumeStart partToResume(const OutputParts& parts, const OutputShape& whole, HeldFiles& files, ProofProgress& proof,
                         LineMaking making)
{
    for (std::int64_t k = 0; k < parts.count() && parts.exists(k); ++k)
        proof.total += sizeOf(parts.path(k));
    std::uint64_t proven = 0;
    const platform::ReplacementsInFolder listed(parts.path(0));
    for (std::int64_t k = 0;; ++k) {
        proof.before = proven;
        const OutputShape shape = parts.shape(k);
        if (std::optional<PendingReplacement> pending = pendingReplacementOf(parts.path(k), shape, proof, making, &listed).found) {
            files.hold(k, std::move(pending->file));
            return {k, OutputFile::Mode::Resume, pending->point};
        }
        // A crash can keep later parts' names and lose the first one's: the set starts anew.
        if (!parts.exists(k) && (k > 0 || anyPartAfter(parts, 0)))
            return {k, OutputFile::Mode::Replace, ResumePoint{shape.first, 0}};
        OutputFile& part = files.hold(k, OutputFile::open(parts.path(k), OutputFile::Mode::Resume));
        try {
            const ResumePoint point = findResumePoint(part, shape, proof.from(proven), making);
            const bool whole = point.nextIndex == shape.end && part.size() == shape.size();
            if (!whole || k + 1 == parts.count())
                return {k, OutputFile::Mode::Resume, point};
            proven += shape.size();
        } catch (const ResumeRefused& refused) {
            if (isPartOfAnEarlierSplit(part, whole)) {
                files.release(k);
                return {k, OutputFile::Mode::Replace, ResumePoint{shape.first, 0}};
            }
            // A part is refused by its first byte that differs from the output.
            ResumeRefused::Facts facts = refused.facts();
            facts.part = parts.path(k).filename();
            if (facts.reason != ResumeRefused::Reason::LineDiffers && facts.reason != ResumeRefused::Reason::NotARegularFile) {
                platform::FileReader reader(part);
                const Agreement agreement = compareWithOutput(reader, shape, {}, making);
                facts.reason = ResumeRefused::Reason::LineDiffers;
                facts.line = shape.lineAt(std::min(agreement.same, shape.size() - 1));
                facts.byte = agreement.same;
            }
            throw ResumeRefused(facts);
        }
    }
}

ResumeStart fileToResume(const std::filesystem::path& name, const OutputShape& shape, HeldFiles& files,
                         ProofProgress& proof, LineMaking making)
{
    PendingReplacementSearch search = pendingReplacementOf(name, shape, proof, making);
    if (!search.found) {
        std::error_code unreadable;
        if (search.damaged && !std::filesystem::exists(name, unreadable))
            throw ResumeRefused(*search.damaged);
        return {0, OutputFile::Mode::Resume, std::nullopt, search.damaged};
    }
    files.hold(0, std::move(search.found->file));
    return {0, OutputFile::Mode::Resume, search.found->point};
}

} // namespace run

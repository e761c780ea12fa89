#include "outputpreparation.h"

#include "outputcheck.h"
#include "resume.h"
#include "strayparts.h"

#include "combination/lines.h"
#include "platform/devicename.h"
#include "platform/filereader.h"
#include "platform/replacementname.h"
#include "platform/spacecheck.h"
#include "platform/volume.h"

#include <algorithm>
#include <string>
#include <system_error>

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

bool pathExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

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

// Where a resumed output goes on: the part, how it is opened, and where in it
// when that is known already.
struct ResumeStart {
    std::int64_t startPart = 0;
    OutputFile::Mode mode = OutputFile::Mode::Resume;
    std::optional<ResumePoint> point = std::nullopt;
};

// The unfinished replacement of a file that an earlier run of this output
// left beside it, held and proven, with where it goes on.
struct PendingReplacement {
    OutputFile file;
    ResumePoint point;
};

// What was found and not taken is said at once. `damaged`, where given, gets
// why the first replacement that begins as this output and then departs from
// it was refused: the news when nothing else can be completed either. The
// parts of a split set look in their folder listed once (`listed`).
std::optional<PendingReplacement> pendingReplacementOf(const std::filesystem::path& path, const OutputShape& shape,
                                                       ProofProgress& proof, LineMaking making,
                                                       std::optional<ResumeRefused::Facts>* damaged = nullptr,
                                                       const platform::ReplacementsInFolder* listed = nullptr)
{
    std::vector<platform::ForeignReplacement> leftAlone;
    std::optional<ResumePoint> point;
    std::optional<OutputFile> file = OutputFile::openPendingReplacement(
        path,
        [&](const OutputFile& candidate) {
            try {
                point = findResumePoint(candidate, shape, proof.from(proof.before), making);
                return true;
            } catch (const ResumeRefused& refused) {
                if (damaged && !*damaged && refused.facts().reason != ResumeRefused::Reason::WrongBeginning) {
                    ResumeRefused::Facts facts = refused.facts();
                    facts.file = candidate.pendingReplacement();
                    *damaged = facts;
                }
                return false;
            }
        },
        leftAlone, listed);
    // Said before anything else, so that a refusal that follows is understood too.
    for (const platform::ForeignReplacement& found : leftAlone)
        proof.frontEnd.reportLeftAlone(found);
    if (!file)
        return std::nullopt;
    return PendingReplacement{std::move(*file), *point};
}

bool anyPartAfter(const OutputParts& parts, std::int64_t k)
{
    for (std::int64_t later = k + 1; later < parts.count(); ++later) {
        if (pathExists(parts.path(later)))
            return true;
    }
    return false;
}

// Where a resumed split output goes on: the first part that is not yet whole
// and exactly the output's. Every part before it is proven byte for byte and
// held from here on. That part is completed where it is a beginning of its
// lines (or its unfinished replacement is), and written anew where it is a
// part of an earlier split with other sizes; anything else is refused, and
// nothing has changed.
ResumeStart partToResume(const OutputParts& parts, const OutputShape& whole, HeldFiles& files, ProofProgress& proof,
                         LineMaking making)
{
    for (std::int64_t k = 0; k < parts.count() && pathExists(parts.path(k)); ++k)
        proof.total += sizeOf(parts.path(k));
    std::uint64_t proven = 0;
    const platform::ReplacementsInFolder listed(parts.path(0));
    for (std::int64_t k = 0;; ++k) {
        proof.before = proven;
        const OutputShape shape = parts.shape(k);
        if (std::optional<PendingReplacement> pending =
                pendingReplacementOf(parts.path(k), shape, proof, making, nullptr, &listed)) {
            files.hold(k, std::move(pending->file));
            return {k, OutputFile::Mode::Resume, pending->point};
        }
        // A crash can keep later parts' names and lose the first one's: the set starts anew.
        if (!pathExists(parts.path(k)) && (k > 0 || anyPartAfter(parts, 0)))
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

// Where a resumed file goes on: in the unfinished replacement that an earlier
// run of this output left beside it, or else in the file itself.
ResumeStart fileToResume(const std::filesystem::path& name, const OutputShape& shape, HeldFiles& files,
                         ProofProgress& proof, LineMaking making, std::optional<ResumeRefused::Facts>& damaged)
{
    std::optional<PendingReplacement> pending = pendingReplacementOf(name, shape, proof, making, &damaged);
    if (!pending) {
        if (damaged && !pathExists(name))
            throw ResumeRefused(*damaged);
        return {0, OutputFile::Mode::Resume};
    }
    files.hold(0, std::move(pending->file));
    return {0, OutputFile::Mode::Resume, pending->point};
}

// Standard output that is a regular file is checked and reserved like a named
// file from where the shell left it; the shell opened it, so nothing of it is
// cut or removed.
PreparedOutput prepareStandardOutput(const OutputTarget& target, const OutputShape& shape, const RunOptions& options)
{
    HeldFiles files(1, "-");
    OutputFile& file = files.hold(0, target.standardStream == 1 ? OutputFile::standardOutput()
                                                                : OutputFile::standardStream(target.standardStream, target.path));
    if (file.isRegularFile()) {
        const std::uint64_t start = file.position();
        platform::SpaceNeed need;
        need.kept = start;
        need.finalSize = start + shape.size();
        need.unreserved = !options.reserveSpace || !platform::canReserve(file);
        platform::checkSpaceFor(file, need, options.volume);
        // Bytes after the offset (a file opened with <>) are not the run's to give back.
        if (options.reserveSpace && start == file.size())
            file.reserve(start, shape.size());
    }
    return {std::move(files), {}, 0, shape.first};
}

// A file written over in place needs its space where its old bytes are,
// which a copy-on-write file system cannot promise, nor one whose blocks
// another file shares (a reflinked copy on XFS): such a run is refused before
// anything changes.
void refuseAnOverwriteWithoutSpace(const OutputFile& file, const RunOptions& options)
{
    if (file.writtenInPlace() != platform::InPlaceReason::None && (options.volume(file).copyOnWrite || platform::sharesBlocks(file)))
        throw platform::OutputError(platform::OutputError::Kind::DiskFull, file.path(),
                                    platform::OutputError::Finding::OverwriteCannotBeReserved);
}

// Proves that the run can finish in the open file from `point` on and in the
// parts after it before anything in them changes. The later parts that exist
// are held from here on, with their replacements.
void proveRunFits(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                  const RunOptions& options, ProofProgress* resumed)
{
    OutputFile& file = files[startPart];
    platform::SpaceNeed need;
    need.kept = point.offset;
    need.finalSize = parts.shape(startPart).size();
    need.replaced = platform::replacedBytes(file);
    const std::optional<platform::ReplacementsInFolder> listed =
        resumed && startPart + 1 < parts.count()
            ? std::optional(platform::ReplacementsInFolder(parts.path(startPart + 1)))
            : std::nullopt;
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k) {
        need.laterSizes.push_back(parts.shape(k).size());
        // A resume writes a later part anew in the replacement that the stopped
        // run set aside for it (one that holds the beginning of that part, or nothing).
        std::optional<PendingReplacement> pending =
            resumed ? pendingReplacementOf(parts.path(k), parts.shape(k), *resumed, options.lineMaking, nullptr, &*listed)
                    : std::nullopt;
        if (!pending && !pathExists(parts.path(k)))
            continue;
        const OutputFile& later = files.hold(k, pending ? std::move(pending->file) : OutputFile::open(parts.path(k)));
        // An unfinished replacement of an earlier run is written anew.
        need.givenBack += platform::allocatedBytes(later);
        need.replaced += platform::replacedBytes(later);
    }
    need.unreserved = !options.reserveSpace || !platform::canReserve(file);
    platform::checkSpaceFor(file, need, options.volume);
}

// Sets aside the space of what the open file and every later part will hold:
// the open file's reservation lies past the bytes it keeps; every later part
// is a new file (or the replacement of one that exists), emptied and reserved
// whole. Every new part is created and held here.
void setSpaceAside(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                   bool reserveSpace, RunFrontEnd& frontEnd)
{
    // Reserving 11 GB takes more than a second even on tmpfs: in steps, with a report after each.
    constexpr std::uint64_t kStep = std::uint64_t{64} << 20;
    OutputFile& file = files[startPart];
    const std::uint64_t end = parts.shape(startPart).size();
    std::uint64_t total = end - point.offset;
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k)
        total += parts.shape(k).size();
    std::uint64_t done = 0;
    if (reserveSpace) {
        frontEnd.reportReserving(done, total);
        for (std::uint64_t offset = point.offset; offset < end; offset += kStep) {
            const std::uint64_t bytes = std::min(kStep, end - offset);
            // Where the file system cannot reserve, there is nothing more to wait for.
            const bool reserved = file.reserve(offset, bytes);
            done += reserved ? bytes : end - offset;
            frontEnd.reportReserving(done, total);
            if (!reserved)
                break;
        }
    }
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k) {
        OutputFile& part = files.holds(k) ? files[k] : files.hold(k, OutputFile::open(parts.path(k)));
        // A part that is no regular file (a named pipe) is written as it comes.
        if (!part.isRegularFile())
            continue;
        part.truncate(0);
        if (!reserveSpace)
            continue;
        part.reserve(0, parts.shape(k).size());
        done += parts.shape(k).size();
        frontEnd.reportReserving(done, total);
    }
}

// The parts of an earlier split that lie past this plan, held until the
// output is complete. A file named like a part that is no part of an output
// is refused: nothing has changed yet.
std::vector<OutputFile> holdStrayParts(const OutputTarget& target, const OutputParts& parts, const OutputShape& shape)
{
    if (!parts.split())
        return {};
    const StrayParts strays = findStrayParts(*parts.plan(), shape, target.path);
    if (!strays.ofAnotherOutput.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.ofAnotherOutput.front(),
                                    platform::OutputError::Finding::PartOfAnotherOutput);
    if (!strays.foreign.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.foreign.front(),
                                    platform::OutputError::Finding::NamedLikeAPart);
    std::vector<OutputFile> held;
    for (const std::filesystem::path& path : strays.ofAnOutput)
        held.push_back(OutputFile::open(path, OutputFile::Mode::Hold));
    return held;
}

} // namespace

// Until every check has passed and the space of every part is set aside, no
// file that exists changes. An existing file is never written: its
// replacement is, beside it.
PreparedOutput prepareOutput(const OutputTarget& target, const OutputParts& parts, const OutputShape& shape,
                             const RunOptions& options, RunFrontEnd& frontEnd)
{
    if (target.standardOutput)
        return prepareStandardOutput(target, shape, options);
    // Every part of a set shares the name before its first dot, which alone makes a device.
    const std::filesystem::path& name = parts.path(0);
    if (platform::namesADevice(name) && !(options.nullDeviceAllowed && !parts.split() && platform::isNullDeviceName(name)))
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, name,
                                    platform::OutputError::Finding::DeviceName);
    HeldFiles files(parts.count(), name);
    try {
        ProofProgress proof{frontEnd};
        std::optional<ResumeRefused::Facts> damaged;
        const ResumeStart start = !target.resume ? ResumeStart{0, OutputFile::Mode::Replace}
            : parts.split() ? partToResume(parts, shape, files, proof, options.lineMaking)
                            : fileToResume(name, shape, files, proof, options.lineMaking, damaged);
        const std::int64_t startPart = start.startPart;
        OutputFile& file = files.holds(startPart)
            ? files[startPart]
            : files.hold(startPart, OutputFile::open(parts.path(startPart), start.mode));
        const OutputShape startShape = parts.shape(startPart);
        ResumePoint point{startShape.first, 0};
        if (start.point) {
            point = *start.point;
        } else if (start.mode == OutputFile::Mode::Resume) {
            try {
                point = findResumePoint(file, startShape, proof.from(proof.before), options.lineMaking);
            } catch (const ResumeRefused&) {
                // The old file is no beginning either: what was wrong with the replacement is the news.
                if (damaged)
                    throw ResumeRefused(*damaged);
                throw;
            }
        }
        refuseAnOverwriteWithoutSpace(file, options);
        std::vector<OutputFile> strays = holdStrayParts(target, parts, shape);
        proveRunFits(files, parts, startPart, point, options, target.resume ? &proof : nullptr);
        if (file.isRegularFile()) {
            // A resumed file loses what follows its last whole line; a new one holds nothing.
            file.beginAt(point.offset);
            setSpaceAside(files, parts, startPart, point, options.reserveSpace, frontEnd);
        }
        for (std::int64_t k = 0; k < parts.count(); ++k) {
            if (files.holds(k) && files[k].writtenInPlace() != platform::InPlaceReason::None)
                frontEnd.reportWrittenInPlace(files[k].path(), files[k].writtenInPlace());
        }
        return {std::move(files), std::move(strays), startPart, point.nextIndex};
    } catch (...) {
        files.discardAll();
        throw;
    }
}

void removeStrayParts(PreparedOutput& output) noexcept
{
    if (output.strays.empty())
        return;
    const std::filesystem::path folderOf = platform::fileReachedBy(output.strays.front().path());
    for (OutputFile& stray : output.strays)
        stray.removeHeld();
    // A power cut after the run has said it is done must not bring them back.
    platform::syncFolderHolding(folderOf);
}

} // namespace run

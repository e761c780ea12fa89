#include "generationrun.h"

#include "outputcheck.h"
#include "resume.h"
#include "strayparts.h"

#include "combination/lines.h"
#include "combination/splitplan.h"
#include "platform/devicename.h"
#include "platform/filereader.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace run {

using combination::OutputShape;
using combination::SplitPlan;
using platform::OutputFile;

namespace {

// The files an output goes into: the one file, or the parts of a split.
class Pieces {
public:
    Pieces(const OutputTarget& target, const OutputShape& shape)
        : m_path(target.path)
        , m_shape(shape)
    {
        if (target.splitSize)
            m_plan.emplace(shape, *target.splitSize);
    }
    std::int64_t count() const { return m_plan ? m_plan->partCount() : 1; }
    const std::optional<SplitPlan>& plan() const { return m_plan; }
    std::filesystem::path path(std::int64_t k) const { return m_plan ? m_plan->partPath(m_path, k) : m_path; }
    OutputShape shape(std::int64_t k) const { return m_plan ? m_plan->part(k) : m_shape; }
    bool split() const { return m_plan.has_value(); }

private:
    std::filesystem::path m_path;
    OutputShape m_shape;
    std::optional<SplitPlan> m_plan;
};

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

// Every file of an output, held open (and so locked) from the moment it is
// opened, created or set aside until the run ends: no other run can start on
// any of them, and nobody else's file is ever removed for this one.
class HeldFiles {
public:
    HeldFiles(std::int64_t count, const std::filesystem::path& first)
    {
        // A file alone needs no more than the process has; a set needs one for each part.
        if (count > 1) {
            const std::optional<std::uint64_t> allowed = OutputFile::allowOpenFiles(std::uint64_t(count));
            if (allowed && *allowed < std::uint64_t(count))
                throw platform::OutputError(platform::OutputError::Kind::AccessDenied, first,
                                            platform::OutputError::Finding::MorePartsThanOpenFiles,
                                            {platform::OutputError::Space::Subject::Parts, std::uint64_t(count), *allowed});
        }
        m_files.resize(std::size_t(count));
    }
    bool holds(std::int64_t k) const { return m_files[std::size_t(k)].has_value(); }
    OutputFile& operator[](std::int64_t k) { return *m_files[std::size_t(k)]; }
    OutputFile& hold(std::int64_t k, OutputFile file) { return m_files[std::size_t(k)].emplace(std::move(file)); }
    void release(std::int64_t k) { m_files[std::size_t(k)].reset(); }
    // A preparation that does not finish: what it created goes again.
    void discardAll() noexcept
    {
        for (std::optional<OutputFile>& file : m_files) {
            if (file)
                file->discard();
        }
    }
    // Removes the files after `last` that hold nothing: the parts set aside
    // for lines that were never written.
    void removeEmptyAfter(std::int64_t last) noexcept
    {
        for (std::int64_t k = last + 1; k < std::int64_t(m_files.size()); ++k) {
            if (holds(k))
                (*this)[k].removeIfEmpty();
        }
    }
    void closeAll()
    {
        for (std::optional<OutputFile>& file : m_files) {
            if (file)
                file->close();
        }
    }

private:
    std::vector<std::optional<OutputFile>> m_files;
};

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
bool isPieceOfTheOutput(const OutputFile& file, const OutputShape& whole)
{
    platform::FileReader reader(file);
    std::string head(combination::kMaxLineLength, '\0');
    head.resize(reader.readAt(0, head.data(), head.size()));
    if (head.size() < std::size_t(whole.length))
        return false;
    const std::optional<std::int64_t> index = combination::indexOfCombination(
        std::string_view(head).substr(0, std::size_t(whole.length)));
    if (!index || *index < whole.first || *index >= whole.end)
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
    std::int64_t piece = 0;
    OutputFile::Mode mode = OutputFile::Mode::Resume;
    std::optional<ResumePoint> point = std::nullopt;
};

// Where a resumed split output goes on: the first part that is not yet whole
// and exactly the output's. Every part before it is proven byte for byte and
// held from here on. That part is completed where it is a beginning of its
// lines (or its unfinished replacement is), and written anew where it is a
// part of an earlier split with other sizes; anything else is refused, and
// nothing has changed.
ResumeStart partToResume(const Pieces& pieces, const OutputShape& whole, HeldFiles& files, ProofProgress& proof,
                         LineMaking making)
{
    const auto replacementExists = [&](std::int64_t k) {
        return pathExists(OutputFile::replacementPath(pieces.path(k)));
    };
    for (std::int64_t k = 0; k < pieces.count() && (pathExists(pieces.path(k)) || replacementExists(k)); ++k)
        proof.total += sizeOf(replacementExists(k) ? OutputFile::replacementPath(pieces.path(k)) : pieces.path(k));
    std::uint64_t proven = 0;
    for (std::int64_t k = 0;; ++k) {
        proof.before = proven;
        if (replacementExists(k))
            return {k, OutputFile::Mode::Resume};
        const OutputShape shape = pieces.shape(k);
        if (k > 0 && !pathExists(pieces.path(k)))
            return {k, OutputFile::Mode::Replace, ResumePoint{shape.first, 0}};
        OutputFile& part = files.hold(k, OutputFile::open(pieces.path(k), OutputFile::Mode::Resume));
        try {
            const ResumePoint point = findResumePoint(part, shape, proof.from(proven), making);
            const bool whole = point.nextIndex == shape.end && part.size() == shape.size();
            if (!whole || k + 1 == pieces.count())
                return {k, OutputFile::Mode::Resume, point};
            proven += shape.size();
        } catch (const ResumeRefused& refused) {
            if (isPieceOfTheOutput(part, whole)) {
                files.release(k);
                return {k, OutputFile::Mode::Replace, ResumePoint{shape.first, 0}};
            }
            // A part is refused by its first byte that differs from the output.
            ResumeRefused::Facts facts = refused.facts();
            facts.part = pieces.path(k).filename();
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

// An open output: every file of it held, the part it goes on in and the index
// of its first missing line.
struct PreparedOutput {
    HeldFiles files;
    // The parts of an earlier split past this one, removed once the output is complete.
    std::vector<OutputFile> strays;
    std::int64_t piece = 0;
    std::int64_t first = 0;
};

// A write failed midway; part `part` has been cut back to the start of line
// `end`, or could not be, and then may end inside that line.
class CutAfterFailure : public std::exception {
public:
    CutAfterFailure(const platform::OutputError& error, std::int64_t part, std::int64_t end, bool cutFailed,
                    std::filesystem::path unfinished)
        : m_error(error)
        , m_part(part)
        , m_end(end)
        , m_cutFailed(cutFailed)
        , m_unfinished(std::move(unfinished))
    {
    }
    // The replacement that holds the lines, where the old file stays.
    const std::filesystem::path& unfinished() const { return m_unfinished; }
    const char* what() const noexcept override { return m_error.what(); }
    const platform::OutputError& error() const { return m_error; }
    std::int64_t part() const { return m_part; }
    std::int64_t end() const { return m_end; }
    bool cutFailed() const { return m_cutFailed; }

private:
    platform::OutputError m_error;
    std::int64_t m_part;
    std::int64_t m_end;
    bool m_cutFailed;
    std::filesystem::path m_unfinished;
};

// Standard output that is a regular file is checked and reserved like a named
// file from where the shell left it; the shell opened it, so nothing of it is
// cut or removed.
PreparedOutput prepareStandardOutput(const OutputShape& shape, const RunOptions& options)
{
    HeldFiles files(1, "-");
    OutputFile& file = files.hold(0, OutputFile::standardOutput());
    if (file.isRegularFile()) {
        const std::uint64_t start = file.position();
        platform::SpaceNeed need;
        need.kept = start;
        need.finalSize = start + shape.size();
        need.unreserved = !options.reserveSpace || !file.canReserve();
        platform::checkSpaceFor(file, need, options.volume);
        // Bytes after the offset (a file opened with <>) are not the run's to give back.
        if (options.reserveSpace && start == file.size())
            file.reserve(start, shape.size());
    }
    return {std::move(files), {}, 0, shape.first};
}

// Proves that the run can finish in the open file from `point` on and in the
// parts after it before anything in them changes. The later parts that exist
// are held from here on, with their replacements.
void proveRunFits(HeldFiles& files, const Pieces& pieces, std::int64_t piece, const ResumePoint& point,
                  const RunOptions& options)
{
    OutputFile& file = files[piece];
    platform::SpaceNeed need;
    need.kept = point.offset;
    need.finalSize = pieces.shape(piece).size();
    need.replaced = file.replacedBytes();
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k) {
        need.laterSizes.push_back(pieces.shape(k).size());
        if (!pathExists(pieces.path(k)))
            continue;
        const OutputFile& later = files.hold(k, OutputFile::open(pieces.path(k)));
        // An unfinished replacement of an earlier run is written anew.
        need.givenBack += later.allocatedBytes();
        need.replaced += later.replacedBytes();
    }
    need.unreserved = !options.reserveSpace || !file.canReserve();
    platform::checkSpaceFor(file, need, options.volume);
}

// Sets aside the space of what the open file and every later part will hold:
// the open file's reservation lies past the bytes it keeps; every later part
// is a new file (or the replacement of one that exists), emptied and reserved
// whole. Every new part is created and held here.
void setSpaceAside(HeldFiles& files, const Pieces& pieces, std::int64_t piece, const ResumePoint& point,
                   bool reserveSpace, RunFrontEnd& frontEnd)
{
    // Reserving 11 GB takes more than a second even on tmpfs: in steps, with a report after each.
    constexpr std::uint64_t kStep = std::uint64_t{64} << 20;
    OutputFile& file = files[piece];
    const std::uint64_t end = pieces.shape(piece).size();
    std::uint64_t total = end - point.offset;
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k)
        total += pieces.shape(k).size();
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
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k) {
        OutputFile& part = files.holds(k) ? files[k] : files.hold(k, OutputFile::open(pieces.path(k)));
        // A part that is no regular file (a named pipe) is written as it comes.
        if (!part.isRegularFile())
            continue;
        part.truncate(0);
        if (!reserveSpace)
            continue;
        part.reserve(0, pieces.shape(k).size());
        done += pieces.shape(k).size();
        frontEnd.reportReserving(done, total);
    }
}

// The parts of an earlier split that lie past this plan, held until the
// output is complete. A file named like a part that is no part of an output
// is refused: nothing has changed yet.
std::vector<OutputFile> holdStrayParts(const OutputTarget& target, const Pieces& pieces, const OutputShape& shape)
{
    if (!pieces.split())
        return {};
    const StrayParts strays = findStrayParts(*pieces.plan(), shape, target.path);
    if (!strays.foreign.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.foreign.front(),
                                    platform::OutputError::Finding::NamedLikeAPart);
    std::vector<OutputFile> held;
    for (const std::filesystem::path& path : strays.ofAnOutput)
        held.push_back(OutputFile::open(path, OutputFile::Mode::Hold));
    return held;
}

// Opens the target and prepares it as one step. Until every check has passed
// and the space of every part is set aside, no file that exists changes, and a
// failure removes what this step created and gives back what it set aside.
// An existing file is never written: its replacement is, beside it.
PreparedOutput prepareOutput(const OutputTarget& target, const Pieces& pieces, const OutputShape& shape,
                             const RunOptions& options, RunFrontEnd& frontEnd)
{
    if (target.standardOutput)
        return prepareStandardOutput(shape, options);
    // Every part of a set shares the name before its first dot, which alone makes a device.
    const std::filesystem::path& name = pieces.path(0);
    if (platform::namesADevice(name) && !(options.nullDeviceAllowed && !pieces.split() && platform::isNullDeviceName(name)))
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, name,
                                    platform::OutputError::Finding::DeviceName);
    HeldFiles files(pieces.count(), name);
    try {
        ProofProgress proof{frontEnd};
        ResumeStart start{0, target.resume ? OutputFile::Mode::Resume : OutputFile::Mode::Replace};
        if (target.resume && pieces.split())
            start = partToResume(pieces, shape, files, proof, options.lineMaking);
        const std::int64_t piece = start.piece;
        OutputFile& file = files.holds(piece) ? files[piece] : files.hold(piece, OutputFile::open(pieces.path(piece), start.mode));
        const OutputShape pieceShape = pieces.shape(piece);
        ResumePoint point{pieceShape.first, 0};
        if (start.point)
            point = *start.point;
        else if (start.mode == OutputFile::Mode::Resume)
            point = findResumePoint(file, pieceShape, proof.from(proof.before), options.lineMaking);
        std::vector<OutputFile> strays = holdStrayParts(target, pieces, shape);
        proveRunFits(files, pieces, piece, point, options);
        if (file.isRegularFile()) {
            // A resumed file loses what follows its last whole line; a new one holds nothing.
            file.truncate(point.offset);
            setSpaceAside(files, pieces, piece, point, options.reserveSpace, frontEnd);
        }
        return {std::move(files), std::move(strays), piece, point.nextIndex};
    } catch (...) {
        files.discardAll();
        throw;
    }
}

struct WrittenLines {
    std::int64_t end = 0;
    int stopSignal = 0;
};

// Progress in the whole output's own count, from 0 at its first line, across parts.
struct ProgressCounter {
    RunFrontEnd& frontEnd;
    const OutputShape& whole;
    std::int64_t stride;
    std::int64_t next;

    void reportUpTo(std::int64_t index)
    {
        for (; next < index - whole.first; next = (next / stride + 1) * stride)
            frontEnd.reportProgress(next, whole.count());
    }
    void reportSyncing(std::int64_t end) { frontEnd.reportSyncing(end - whole.first, whole.count()); }
};

// Writes the lines block by block. A stop request ends the output after the
// block being written, on a whole line: the rest of a line that the block cut
// is written too.
WrittenLines writeLines(OutputFile& file, const OutputShape& shape, std::int64_t from, ProgressCounter& progress,
                        const RunOptions& options)
{
    OutputBlocks blocks(shape, shape.offsetOf(from), options.lineMaking);
    for (std::span<const char> block = blocks.next(); !block.empty(); block = blocks.next()) {
        const std::int64_t whole = shape.lineAt(blocks.end());
        progress.reportUpTo(whole);
        file.write(block.data(), block.size());
        if (!options.stopRequest || whole == shape.end)
            continue;
        if (const int signal = options.stopRequest->load(std::memory_order_relaxed); signal != 0) {
            if (shape.offsetOf(whole) == blocks.end())
                return {whole, signal};
            const std::string line = shape.line(whole);
            const auto written = std::size_t(blocks.end() - shape.offsetOf(whole));
            file.write(line.data() + written, line.size() - written);
            return {whole + 1, signal};
        }
    }
    return {shape.end, 0};
}

// writeLines, and when a write fails midway, the part cut back to its last
// whole line and synced (as far as the disk still lets it) before the failure
// goes on. A reader that took nothing more after a stop request ends the part
// where the bytes it took end.
WrittenLines writeWholeLines(OutputFile& file, std::int64_t k, const OutputShape& part, std::int64_t from,
                             ProgressCounter& progress, const RunOptions& options)
{
    try {
        return writeLines(file, part, from, progress, options);
    } catch (const platform::WriteStopped& stopped) {
        return {part.lineAt(file.position()), stopped.signal()};
    } catch (const platform::OutputError& error) {
        if (error.brokenPipe() || !file.isRegularFile())
            throw;
        const std::int64_t end = part.lineAt(file.position());
        bool cutFailed = false;
        try {
            file.truncate(part.offsetOf(end));
        } catch (const platform::OutputError&) {
            // The first failure is the one to report; the file may end inside line `end`.
            cutFailed = true;
        }
        try {
            file.close();
        } catch (const platform::OutputError&) {
        }
        throw CutAfterFailure(error, k, end, cutFailed, file.pendingReplacement());
    }
}

// Ends a part: the old bytes past its end go and the disk takes what was
// written. The wait for the disk can be long (seconds on a slow disk or a
// network share), so it happens on a thread of its own while the front end
// hears of it every 100 ms and stays live; nothing else touches the file meanwhile.
void finishShowingTheWait(OutputFile& file, ProgressCounter& progress, std::int64_t end)
{
    if (!file.isRegularFile()) {
        file.finish();
        return;
    }
    progress.reportSyncing(end);
    std::future<void> finished;
    try {
        finished = std::async(std::launch::async, [&file] { file.finish(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the wait happens here, unseen.
        file.finish();
        return;
    }
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        progress.reportSyncing(end);
    finished.get();
}

// Where writing all parts ended: the lines and the part last written.
struct PartsWritten {
    WrittenLines lines;
    std::int64_t lastPart = 0;
    // The replacement that holds the lines of a stopped part, where the old file stays.
    std::filesystem::path unfinished = {};
};

// Ends a complete output: the files of an earlier split past it go.
void removeStrayParts(PreparedOutput& output) noexcept
{
    for (OutputFile& stray : output.strays)
        stray.removeHeld();
}

// Writes every part from the prepared one on; a stop request ends the part
// being written on a whole line, and the empty parts after it are removed.
// Every part written is on the disk, and confirmed to be whole where its name
// says, when this returns; the files are held until then.
PartsWritten writeAllParts(PreparedOutput& output, const Pieces& pieces, bool standardOutput, ProgressCounter& progress,
                           const RunOptions& options)
{
    PartsWritten written{{}, output.piece};
    std::int64_t& k = written.lastPart;
    try {
        for (std::int64_t from = output.first; k < pieces.count(); ++k) {
            OutputFile& file = output.files[k];
            // A named pipe is a file the user asked for, and waits for its reader.
            if (standardOutput)
                file.stopWaitingOn(options.stopRequest);
            const OutputShape part = pieces.shape(k);
            if (k != output.piece)
                from = part.first;
            written.lines = writeWholeLines(file, k, part, from, progress, options);
            finishShowingTheWait(file, progress, written.lines.end);
            if (written.lines.stopSignal != 0) {
                written.unfinished = file.pendingReplacement();
                break;
            }
            file.confirmWhole(part.size());
            file.putInPlace();
            // A part that a single block held saw no stop request: it ends here, between parts.
            if (k + 1 < pieces.count() && options.stopRequest) {
                if (const int signal = options.stopRequest->load(std::memory_order_relaxed); signal != 0) {
                    written.lines.stopSignal = signal;
                    break;
                }
            }
        }
        k = std::min(k, pieces.count() - 1);
        if (pieces.split() && written.lines.stopSignal != 0)
            output.files.removeEmptyAfter(k);
        output.files.closeAll();
        if (written.lines.stopSignal == 0)
            removeStrayParts(output);
    } catch (...) {
        if (pieces.split())
            output.files.removeEmptyAfter(std::min(k, pieces.count() - 1));
        throw;
    }
    return written;
}

class StartControlGuard {
public:
    explicit StartControlGuard(RunFrontEnd& frontEnd)
        : m_frontEnd(frontEnd)
    {
        m_frontEnd.setStartEnabled(false);
    }
    ~StartControlGuard()
    {
        if (!m_released)
            m_frontEnd.setStartEnabled(true);
    }
    void enable()
    {
        m_released = true;
        m_frontEnd.setStartEnabled(true);
    }

private:
    RunFrontEnd& m_frontEnd;
    bool m_released = false;
};

} // namespace

IncompleteOutput::IncompleteOutput(const platform::OutputError& error, RunResult result, bool mayEndInsideALine)
    : platform::OutputError(error)
    , m_result(std::move(result))
    , m_mayEndInsideALine(mayEndInsideALine)
{
}

std::int64_t progressStride(std::int64_t count)
{
    return count >= 2000 ? 1000 : 100;
}

OutputShape shapeOf(const OutputTarget& target, int length)
{
    OutputShape shape = OutputShape::whole(length, target.format);
    shape.first = target.first;
    if (target.last)
        shape.end = *target.last + 1;
    return shape;
}

std::optional<std::filesystem::path> missingResumeFile(const OutputTarget& target, int length)
{
    if (!target.resume || target.standardOutput)
        return std::nullopt;
    const std::filesystem::path first = Pieces(target, shapeOf(target, length)).path(0);
    std::error_code error;
    if (std::filesystem::exists(first, error) || error || pathExists(OutputFile::replacementPath(first)))
        return std::nullopt;
    return first;
}

RunResult runGeneration(RunFrontEnd& frontEnd, const RunOptions& options)
{
    RunResult result;
    std::optional<OutputTarget> target = frontEnd.askOutputTarget();
    if (!target)
        return result;
    // Part names, stray parts, messages and the resume command all take the name the system writes.
    if (!target->standardOutput)
        target->path = platform::nameAsWritten(target->path);
    result.target = *target;

    StartControlGuard startControl(frontEnd);
    // The length is taken once: a change during the run affects the next run only.
    result.length = frontEnd.readLength();
    const OutputShape shape = shapeOf(*target, result.length);
    result.count = shape.count();
    const Pieces pieces(*target, shape);
    PreparedOutput output = prepareOutput(*target, pieces, shape, options, frontEnd);
    result.lastFile = pieces.path(output.piece);
    if (output.first == shape.end) {
        // A complete replacement that a stop kept from its place takes it now.
        OutputFile& file = output.files[output.piece];
        file.finish();
        file.confirmWhole(pieces.shape(output.piece).size());
        file.putInPlace();
        output.files.closeAll();
        removeStrayParts(output);
        result.status = RunResult::Status::AlreadyComplete;
        result.lines = result.count;
        startControl.enable();
        frontEnd.reportCompletion(Completion::AlreadyComplete);
        return result;
    }
    ProgressCounter progress{frontEnd, shape, progressStride(shape.count()), output.first - shape.first};
    PartsWritten written;
    try {
        written = writeAllParts(output, pieces, target->standardOutput, progress, options);
    } catch (const CutAfterFailure& cut) {
        result.status = RunResult::Status::Failed;
        result.lines = cut.end() - shape.first;
        result.lastFile = pieces.path(cut.part());
        result.unfinished = cut.unfinished();
        throw IncompleteOutput(cut.error(), result, cut.cutFailed());
    }
    result.lines = written.lines.end - shape.first;
    result.lastFile = pieces.path(written.lastPart);
    result.unfinished = written.unfinished;
    if (written.lines.stopSignal != 0) {
        result.status = RunResult::Status::Interrupted;
        result.stopSignal = written.lines.stopSignal;
        return result;
    }
    result.status = RunResult::Status::Completed;
    frontEnd.reportProgress(result.count, result.count);
    startControl.enable();
    frontEnd.reportCompletion(Completion::Written);
    return result;
}

} // namespace run

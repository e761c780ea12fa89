#include "generationrun.h"

#include "resume.h"
#include "strayparts.h"

#include "combination/lineproducer.h"
#include "combination/lines.h"
#include "combination/splitplan.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace run {

using combination::LineProducer;
using combination::OutputShape;
using combination::SplitPlan;
using platform::OutputFile;

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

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

// Removes the parts after `last` that hold nothing: the ones set aside for
// lines that were never written.
void removeEmptyPartsAfter(const Pieces& pieces, std::int64_t last) noexcept
{
    for (std::int64_t k = last + 1; k < pieces.count(); ++k) {
        std::error_code error;
        if (pathExists(pieces.path(k)) && sizeOf(pieces.path(k)) == 0)
            std::filesystem::remove(pieces.path(k), error);
    }
}

// Where a resumed split output goes on: the last part that holds anything.
// The parts before it must be whole.
std::int64_t partToResume(const Pieces& pieces)
{
    std::int64_t last = 0;
    for (std::int64_t k = 0; k < pieces.count() && pathExists(pieces.path(k)); ++k) {
        if (sizeOf(pieces.path(k)) > 0)
            last = k;
    }
    for (std::int64_t k = 0; k < last; ++k) {
        if (sizeOf(pieces.path(k)) != pieces.shape(k).size())
            throw ResumeRefused({.reason = ResumeRefused::Reason::PartNotWhole,
                                 .length = pieces.shape(k).length,
                                 .part = pieces.path(k).filename(),
                                 .partSize = pieces.shape(k).size()});
    }
    return last;
}

// An open output with the part it is in and the index of its first missing line.
struct PreparedOutput {
    OutputFile file;
    std::int64_t piece = 0;
    std::int64_t first = 0;
    // The first part of a split set, held open (and locked) for the whole run,
    // so that no other run starts on the set while this one writes a later part.
    std::optional<OutputFile> firstPart = std::nullopt;
};

// A write failed midway; the part has been cut back to the start of line `end`.
struct CutAfterFailure {
    platform::OutputError error;
    std::int64_t end;
};

// Standard output that is a regular file is checked and reserved like a named
// file from where the shell left it; the shell opened it, so nothing of it is
// cut or removed.
PreparedOutput prepareStandardOutput(const OutputShape& shape, const RunOptions& options)
{
    OutputFile file = OutputFile::standardOutput();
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
    return {std::move(file), 0, shape.first};
}

// The parts after the first that preparing an output has made, removed again
// when the preparation does not finish.
class CreatedParts {
public:
    CreatedParts() = default;
    CreatedParts(const CreatedParts&) = delete;
    CreatedParts& operator=(const CreatedParts&) = delete;
    ~CreatedParts()
    {
        for (const std::filesystem::path& path : m_paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
    void add(const std::filesystem::path& path) { m_paths.push_back(path); }
    void keep() { m_paths.clear(); }

private:
    std::vector<std::filesystem::path> m_paths;
};

// Proves that the run can finish in the open file and the parts after it
// before anything in them changes; returns where the run goes on there.
ResumePoint proveRunFits(OutputFile& file, const Pieces& pieces, std::int64_t piece, bool resume,
                         const RunOptions& options, RunFrontEnd& frontEnd, std::uint64_t strayBytes)
{
    const OutputShape pieceShape = pieces.shape(piece);
    ResumePoint point{pieceShape.first, 0};
    if (resume)
        point = findResumePoint(file, pieceShape, [&](std::uint64_t done, std::uint64_t total) {
            frontEnd.reportProof(done, total);
        });
    platform::SpaceNeed need;
    need.kept = point.offset;
    need.finalSize = pieceShape.size();
    need.givenBack = strayBytes;
    // The later parts that exist are replaced and give their space back; none
    // of them may be another run's.
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k) {
        need.laterSizes.push_back(pieces.shape(k).size());
        if (pathExists(pieces.path(k)))
            need.givenBack += OutputFile::open(pieces.path(k), OutputFile::Mode::Resume).allocatedBytes();
    }
    need.unreserved = !options.reserveSpace || !file.canReserve();
    platform::checkSpaceFor(file, need, options.volume);
    return point;
}

// Sets aside the space of what the open file and every new later part will
// hold, without changing any byte that exists: the open file's reservation
// lies past the bytes it keeps and its old end, and a part that exists keeps
// its bytes and space until the run reaches it.
void setSpaceAside(OutputFile& file, const Pieces& pieces, std::int64_t piece, const ResumePoint& point,
                   CreatedParts& created, RunFrontEnd& frontEnd)
{
    // Reserving 11 GB takes more than a second even on tmpfs: in steps, with a report after each.
    constexpr std::uint64_t kStep = std::uint64_t{64} << 20;
    const std::uint64_t end = pieces.shape(piece).size();
    std::uint64_t total = end - point.offset;
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k)
        total += pathExists(pieces.path(k)) ? 0 : pieces.shape(k).size();
    std::uint64_t done = 0;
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
    for (std::int64_t k = piece + 1; k < pieces.count(); ++k) {
        if (pathExists(pieces.path(k)))
            continue;
        OutputFile part = OutputFile::open(pieces.path(k));
        if (part.created())
            created.add(pieces.path(k));
        part.reserve(0, pieces.shape(k).size());
        part.keepReservation();
        part.close();
        done += pieces.shape(k).size();
        frontEnd.reportReserving(done, total);
    }
}

// The parts of an earlier split that lie past this plan, and what they occupy.
// A file named like a part that is no part of an output is refused: nothing
// has changed yet.
std::vector<std::filesystem::path> strayPartsToRemove(const OutputTarget& target, const Pieces& pieces,
                                                      const OutputShape& shape, std::uint64_t& bytes)
{
    bytes = 0;
    if (!pieces.split())
        return {};
    const StrayParts strays = findStrayParts(*pieces.plan(), shape, target.path);
    if (!strays.foreign.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.foreign.front(),
                                    platform::OutputError::Finding::NamedLikeAPart);
    for (const std::filesystem::path& path : strays.ofAnOutput)
        bytes += OutputFile::open(path, OutputFile::Mode::Resume).allocatedBytes();
    return strays.ofAnOutput;
}

// Opens the target and prepares it as one step. Until every check has passed
// and the space of every part is set aside, no file that exists changes, and a
// failure removes what this step created and gives back what it set aside;
// only then is the open file cut to where the run goes on and the parts of an
// earlier split past this one removed.
PreparedOutput prepareOutput(const OutputTarget& target, const Pieces& pieces, const OutputShape& shape,
                             const RunOptions& options, RunFrontEnd& frontEnd)
{
    if (target.standardOutput)
        return prepareStandardOutput(shape, options);
    // A resumed split set goes on in a later part; its first part is its lock.
    std::optional<OutputFile> firstPart;
    if (target.resume && pieces.split() && pathExists(pieces.path(0)))
        firstPart.emplace(OutputFile::open(pieces.path(0), OutputFile::Mode::Resume));
    const std::int64_t piece = target.resume && pieces.split() ? partToResume(pieces) : 0;
    const std::filesystem::path path = pieces.path(piece);
    const bool resume = target.resume && (!pieces.split() || pathExists(path));
    if (piece == 0)
        firstPart.reset();
    OutputFile file = OutputFile::open(path, resume ? OutputFile::Mode::Resume : OutputFile::Mode::Replace);
    CreatedParts created;
    try {
        std::uint64_t strayBytes = 0;
        const std::vector<std::filesystem::path> strays = strayPartsToRemove(target, pieces, shape, strayBytes);
        const ResumePoint point = proveRunFits(file, pieces, piece, resume, options, frontEnd, strayBytes);
        if (file.isRegularFile()) {
            if (options.reserveSpace)
                setSpaceAside(file, pieces, piece, point, created, frontEnd);
            const bool cuts = file.size() > point.offset;
            file.truncate(point.offset);
            // Cutting a longer old file may give back what was set aside past its new end.
            if (options.reserveSpace && cuts)
                file.reserve(point.offset, pieces.shape(piece).size() - point.offset);
        }
        for (const std::filesystem::path& stray : strays) {
            std::error_code ignored;
            std::filesystem::remove(stray, ignored);
        }
        created.keep();
        return {std::move(file), piece, point.nextIndex, std::move(firstPart)};
    } catch (...) {
        file.discard();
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
};

// Produces the lines into a buffer a little larger than a block and writes
// whole blocks; what spills over a block boundary moves to the front. A stop
// request writes out the whole lines produced so far and ends there.
WrittenLines writeLines(OutputFile& file, const OutputShape& shape, std::int64_t from, ProgressCounter& progress,
                        const std::atomic<int>* stopRequest)
{
    const std::size_t capacity = kBlockSize + combination::kMaxLineLength + LineProducer::kOverhang;
    const std::unique_ptr<char[]> buffer(new char[capacity]);
    LineProducer producer(shape.length, from, shape.end, shape.format);
    std::size_t used = 0;

    while (!producer.finished()) {
        used += producer.fill(buffer.get() + used, capacity - used);
        progress.reportUpTo(producer.next());
        if (used >= kBlockSize) {
            file.write(buffer.get(), kBlockSize);
            used -= kBlockSize;
            std::memmove(buffer.get(), buffer.get() + kBlockSize, used);
        }
        if (stopRequest && !producer.finished()) {
            if (const int signal = stopRequest->load(std::memory_order_relaxed); signal != 0) {
                file.write(buffer.get(), used);
                return {producer.next(), signal};
            }
        }
    }
    file.write(buffer.get(), used);
    return {shape.end, 0};
}

// writeLines, and when a write fails midway, the part cut back to its last
// whole line and synced (as far as the disk still lets it) before the failure goes on.
WrittenLines writeWholeLines(OutputFile& file, const OutputShape& part, std::int64_t from, ProgressCounter& progress,
                             const std::atomic<int>* stopRequest)
{
    try {
        return writeLines(file, part, from, progress, stopRequest);
    } catch (const platform::OutputError& error) {
        if (error.brokenPipe() || !file.isRegularFile())
            throw;
        const std::int64_t end = part.lineAt(file.position());
        try {
            file.truncate(part.offsetOf(end));
            file.close();
        } catch (const platform::OutputError&) {
            // The first failure is the one to report.
        }
        throw CutAfterFailure{error, end};
    }
}

// Writes every part from the prepared one on; a stop request ends the part
// being written on a whole line, and the empty parts after it are removed.
// Every part written is on the disk when this returns.
WrittenLines writeAllParts(PreparedOutput& output, const Pieces& pieces, ProgressCounter& progress,
                           const RunOptions& options, std::filesystem::path& lastFile)
{
    WrittenLines written;
    std::int64_t k = output.piece;
    try {
        for (std::int64_t from = output.first; k < pieces.count(); ++k) {
            lastFile = pieces.path(k);
            OutputFile file = k == output.piece ? std::move(output.file) : OutputFile::open(pieces.path(k));
            const OutputShape part = pieces.shape(k);
            if (k != output.piece) {
                from = part.first;
                if (file.size() != 0)
                    file.truncate(0);
                if (options.reserveSpace)
                    file.reserve(0, part.size());
            }
            written = writeWholeLines(file, part, from, progress, options.stopRequest);
            if (k == 0 && pieces.split()) {
                file.finish();
                output.firstPart.emplace(std::move(file));
            } else {
                file.close();
            }
            if (written.stopSignal != 0)
                break;
        }
        if (output.firstPart)
            output.firstPart->close();
    } catch (...) {
        if (pieces.split())
            removeEmptyPartsAfter(pieces, k);
        throw;
    }
    if (pieces.split() && written.stopSignal != 0)
        removeEmptyPartsAfter(pieces, k);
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

IncompleteOutput::IncompleteOutput(const platform::OutputError& error, RunResult result)
    : platform::OutputError(error)
    , m_result(std::move(result))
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

RunResult runGeneration(RunFrontEnd& frontEnd, const RunOptions& options)
{
    RunResult result;
    const std::optional<OutputTarget> target = frontEnd.askOutputTarget();
    if (!target)
        return result;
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
        output.file.close();
        if (output.firstPart)
            output.firstPart->close();
        result.status = RunResult::Status::AlreadyComplete;
        result.lines = result.count;
        startControl.enable();
        frontEnd.reportCompletion(Completion::AlreadyComplete);
        return result;
    }
    ProgressCounter progress{frontEnd, shape, progressStride(shape.count()), output.first - shape.first};
    WrittenLines written;
    try {
        written = writeAllParts(output, pieces, progress, options, result.lastFile);
    } catch (const CutAfterFailure& cut) {
        result.status = RunResult::Status::Failed;
        result.lines = cut.end - shape.first;
        throw IncompleteOutput(cut.error, result);
    }
    result.lines = written.end - shape.first;
    if (written.stopSignal != 0) {
        result.status = RunResult::Status::Interrupted;
        result.stopSignal = written.stopSignal;
        return result;
    }
    result.status = RunResult::Status::Completed;
    frontEnd.reportProgress(result.count, result.count);
    startControl.enable();
    frontEnd.reportCompletion(Completion::Written);
    return result;
}

} // namespace run

#include "generationrun.h"

#include "outputpreparation.h"
#include "stalledreader.h"

#include "combination/splitplan.h"
#include "platform/devicename.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/replacementname.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <vector>

namespace run {

using combination::OutputShape;
using platform::OutputFile;

namespace {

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
// is written too. Standard output's reader may stop reading: after a stop
// request it is not waited for. A named pipe is a file the user asked for,
// and waits for its reader.
WrittenLines writeLines(OutputFile& file, const OutputShape& shape, std::int64_t from, bool standardOutput,
                        ProgressCounter& progress, const RunOptions& options)
{
    const auto write = [&](const char* data, std::size_t size) {
        if (standardOutput && options.stopRequest)
            writeUntilTheReaderStalls(file, data, size, *options.stopRequest);
        else
            file.write(data, size);
    };
    OutputBlocks blocks(shape, shape.offsetOf(from), options.lineMaking);
    for (std::span<const char> block = blocks.next(); !block.empty(); block = blocks.next()) {
        const std::int64_t whole = shape.lineAt(blocks.end());
        progress.reportUpTo(whole);
        write(block.data(), block.size());
        if (!options.stopRequest || whole == shape.end)
            continue;
        if (const int signal = options.stopRequest->load(std::memory_order_relaxed); signal != 0) {
            if (shape.offsetOf(whole) == blocks.end())
                return {whole, signal};
            const std::string line = shape.line(whole);
            const auto written = std::size_t(blocks.end() - shape.offsetOf(whole));
            write(line.data() + written, line.size() - written);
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
                             bool standardOutput, ProgressCounter& progress, const RunOptions& options)
{
    try {
        return writeLines(file, part, from, standardOutput, progress, options);
    } catch (const WriteStopped& stopped) {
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
// hears of it every 100 ms and answers its events every
// 10 ms; nothing else touches the file meanwhile.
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
    // A window answers its events every 10 ms meanwhile, as it does while a write waits.
    using Clock = std::chrono::steady_clock;
    Clock::time_point reported = Clock::now();
    while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (const Clock::time_point now = Clock::now(); now - reported >= std::chrono::milliseconds(100)) {
            progress.reportSyncing(end);
            reported = now;
        } else {
            progress.frontEnd.stayLive();
        }
    }
    finished.get();
}

// Where writing all parts ended: the lines and the part last written.
struct PartsWritten {
    WrittenLines lines;
    std::int64_t lastPart = 0;
    // The replacement that holds the lines of a stopped part, where the old file stays.
    std::filesystem::path unfinished = {};
};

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
            file.whileWaitingForTheDisk([&progress] { progress.frontEnd.stayLive(); });
            const OutputShape part = pieces.shape(k);
            if (k != output.piece)
                from = part.first;
            written.lines = writeWholeLines(file, k, part, from, standardOutput, progress, options);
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
    if (std::filesystem::exists(first, error) || error || std::filesystem::exists(platform::replacementPath(first), error))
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

#include "outputwriting.h"

#include "abruptend.h"
#include "outputblocks.h"
#include "stalledreader.h"
#include "strayparts.h"

#include "combination/lineblocks.h"
#include "platform/outputfile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <span>
#include <string>
#include <system_error>

namespace run {

using combination::OutputShape;
using platform::OutputFile;

namespace {

// The writes into a regular file end where its 4 KiB blocks do, but the
// last: the bytes of a block of lines past the last such end wait, and go
// right before the next block of lines. So no sector of the disk holds the
// bytes of two writes, and a power cut loses whole sectors of one write, as a
// resume expects.
class BlockAlignedWrites {
public:
    static constexpr std::size_t kAlignment = 4096;
    static_assert(kAlignment <= combination::LineSlot::kRoomBefore);

    template <typename Write>
    void add(std::uint64_t position, std::span<char> block, bool last, const Write& write)
    {
        char* const start = block.data() - m_held;
        std::memcpy(start, m_bytes, m_held);
        const std::size_t total = m_held + block.size();
        const std::size_t rest = last ? 0 : std::min<std::size_t>(total, (position + total) % kAlignment);
        write(start, total - rest);
        std::memcpy(m_bytes, start + total - rest, rest);
        m_held = rest;
    }
    template <typename Write>
    void flush(const Write& write)
    {
        write(m_bytes, m_held);
        m_held = 0;
    }

private:
    char m_bytes[kAlignment];
    std::size_t m_held = 0;
};

// Writes the lines block by block. A stop request ends the output after the
// block being written, on a whole line, as every block ends. Standard
// output's reader may stop reading: after a stop request it is not waited
// for. A named pipe is a file the user asked for, and waits for its reader.
WrittenLines writeLines(OutputFile& file, const OutputShape& shape, std::int64_t from, bool standardOutput,
                        ProgressCounter& progress, const RunOptions& options)
{
    const auto write = [&](const char* data, std::size_t size) {
        if (size == 0)
            return;
        if (standardOutput && options.stopRequest)
            writeUntilTheReaderStalls(file, data, size, *options.stopRequest);
        else
            file.write(data, size);
    };
    const bool aligned = file.isRegularFile();
    BlockAlignedWrites held;
    OutputBlocks blocks(shape, from, options.lineMaking);
    for (std::span<char> block = blocks.next(); !block.empty(); block = blocks.next()) {
        const std::int64_t whole = blocks.endLine();
        progress.reportUpTo(whole);
        if (aligned)
            held.add(file.position(), block, whole == shape.end, write);
        else
            write(block.data(), block.size());
        if (!options.stopRequest || whole == shape.end)
            continue;
        if (const int signal = options.stopRequest->load(std::memory_order_relaxed); signal != 0) {
            held.flush(write);
            return {whole, signal};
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

} // namespace

PartsWritten writeAllParts(PreparedOutput& output, const OutputParts& parts, bool standardOutput,
                           ProgressCounter& progress, const RunOptions& options)
{
    PartsWritten written{{}, output.startPart};
    std::int64_t& k = written.lastPart;
    try {
        for (std::int64_t from = output.first; k < parts.count(); ++k) {
            OutputFile& file = output.files[k];
            file.whileWaitingForTheDisk([&progress] { progress.frontEnd.stayLive(); });
            const OutputShape part = parts.shape(k);
            if (k != output.startPart)
                from = part.first;
            WritingOfAPart writing(file, part, progress.whole.first, parts.path(k));
            written.lines = writeWholeLines(file, k, part, from, standardOutput, progress, options);
            writing.linesEnd(written.lines.end);
            // Asked before the last step, which on Windows lets go of the file first.
            const bool regularFile = file.isRegularFile();
            try {
                // A stop ends the file on its last whole line and waits for no disk.
                if (written.lines.stopSignal != 0) {
                    file.leaveSyncToTheSystem();
                    file.finish();
                    written.unfinished = file.pendingReplacement();
                    break;
                }
                finishShowingTheWait(file, progress, written.lines.end);
                file.confirmWhole(part.size());
                file.putInPlace([&] { return progress.frontEnd.tryReplacingAgain(parts.path(k)); });
            } catch (const platform::OutputError& error) {
                // Every line is written: what the name holds now, and the
                // replacement that has not taken its place, are the news.
                if (error.brokenPipe() || !regularFile)
                    throw;
                const std::filesystem::path unfinished = file.pendingReplacement();
                try {
                    file.close();
                } catch (const platform::OutputError&) {
                }
                throw CutAfterFailure(error, k, written.lines.end, false, unfinished);
            }
            // A part that a single block held saw no stop request: it ends here, between parts.
            if (k + 1 < parts.count() && options.stopRequest) {
                if (const int signal = options.stopRequest->load(std::memory_order_relaxed); signal != 0) {
                    written.lines.stopSignal = signal;
                    break;
                }
            }
        }
        k = std::min(k, parts.count() - 1);
        if (parts.split() && written.lines.stopSignal != 0)
            output.files.removeEmptyAfter(k);
        output.files.closeAll();
        if (written.lines.stopSignal == 0)
            removeStrayParts(output.strays);
    } catch (...) {
        if (parts.split())
            output.files.removeEmptyAfter(std::min(k, parts.count() - 1));
        throw;
    }
    return written;
}

} // namespace run

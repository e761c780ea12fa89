#pragma once

#include "outputblocks.h"

#include "combination/outputshape.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/spacecheck.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace run {

// Where a run writes: a file, or the process's standard output.
struct OutputTarget {
    std::filesystem::path path;
    bool standardOutput = false;
    // Complete a file that an earlier run of the same output began.
    bool resume = false;
    combination::LineFormat format = combination::LineFormat::Numbered;
    // Only the lines first to last (both included; nothing: to the end).
    std::int64_t first = 0;
    std::optional<std::int64_t> last = std::nullopt;
    // Write parts of at most this many bytes, out.001.txt, out.002.txt, …
    std::optional<std::uint64_t> splitSize = std::nullopt;
    // Which standard stream standard output is: 1, or the one that a name of a stream reached.
    int standardStream = 1;
};

// How a run that was not stopped ended.
enum class Completion {
    // Every line was written.
    Written,
    // A resumed file held every line already; nothing was written.
    AlreadyComplete,
};

// What a run needs from the program that starts it: the window or the command line.
class RunFrontEnd {
public:
    virtual ~RunFrontEnd() = default;

    // Nothing when the user cancelled.
    virtual std::optional<OutputTarget> askOutputTarget() = 0;
    virtual int readLength() = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    // Called with the position in the output's own count: at the first line
    // written, at every multiple of the stride after it, and once with
    // (total, total) at the end.
    virtual void reportProgress(std::int64_t index, std::int64_t total) = 0;
    // The run has ended without a stop: the file is complete.
    virtual void reportCompletion(Completion completion) = 0;
    // A resumed file's kept part is being compared with the output: bytes
    // done of total, at every block. Nothing is shown unless a front end says so.
    virtual void reportProof(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // Space is being set aside before the first line: bytes done of total,
    // in steps that a window can pump its events between.
    virtual void reportReserving(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // Every line up to index (of total) is written, and the run waits until
    // the disk holds them: at the wait's start and every 100 ms while it
    // lasts, from the thread that started the run, so that a window can pump
    // its events meanwhile. The next report follows once the disk holds them.
    virtual void reportSyncing(std::int64_t index, std::int64_t total) { (void)index, (void)total; }
    // Called on the run's thread while it waits for the disk (about every
    // 20 ms while a write waits for what was written before it, every 10 ms
    // while the final sync goes on): a window answers its events here.
    // Nothing of the run may be touched from it.
    virtual void stayLive() {}
    // Before the first line: the existing file is written over where it is,
    // not replaced by a new file beside it, and why.
    virtual void reportWrittenInPlace(const std::filesystem::path& file, platform::InPlaceReason why)
    {
        (void)file, (void)why;
    }
    // Before that, and before anything is written: whether to write it over
    // in place at all. A window asks; false ends the run as a cancelled one,
    // with every file as it was. The command line goes on and says so.
    virtual bool confirmWritingInPlace(const std::filesystem::path& file, platform::InPlaceReason why)
    {
        (void)file, (void)why;
        return true;
    }
    // Before the first line: the existing file is replaced by a new one, and
    // `otherNames` other names (hard links) that reach it keep its old content.
    virtual void reportOtherNamesKept(const std::filesystem::path& file, std::uint64_t otherNames)
    {
        (void)file, (void)otherNames;
    }
    // Before the first line: a file named as the output's replacement that
    // the run did not take, and why; it stays as it is.
    virtual void reportLeftAlone(const platform::ForeignReplacement& found) { (void)found; }
    // At the end: another program holds the old file open so that the
    // complete new file cannot take its place (Windows). True to look again
    // (after a wait, or once the user says so); false leaves the new file
    // beside the old one, for the command that completes the run.
    virtual bool tryReplacingAgain(const std::filesystem::path& file)
    {
        (void)file;
        return false;
    }
    // Before the first line of a new run: unfinished replacements that this
    // user's earlier runs left beside the output and no run holds, removed.
    virtual void reportLeftoversRemoved(const std::vector<std::filesystem::path>& removed) { (void)removed; }
    // A resume found the old files of `file` that an earlier run had already
    // replaced, still under their replacement's name, and removed them.
    virtual void reportOldFilesRemoved(const std::filesystem::path& file, const std::vector<std::filesystem::path>& removed)
    {
        (void)file;
        (void)removed;
    }
};

struct RunOptions {
    platform::VolumeQuery volume = platform::systemVolume;
    // Set aside the whole file's space before writing, where the file system can.
    bool reserveSpace = true;
    // When it holds a signal number, the run stops after the block it is
    // writing, on a whole line.
    const std::atomic<int>* stopRequest = nullptr;
    // The command line makes its lines on a second thread where it can; the
    // windows keep to their one.
    LineMaking lineMaking = LineMaking::ThisThread;
    // The bare name NUL is Windows' null device, which the command line may
    // write as /dev/null is written elsewhere; every other device name is refused.
    bool nullDeviceAllowed = false;
};

struct RunResult {
    enum class Status { Cancelled, Completed, AlreadyComplete, Interrupted, Failed };
    Status status = Status::Cancelled;
    OutputTarget target;
    int length = 0;
    // Lines the output holds now, out of `count` (those of its range).
    std::int64_t lines = 0;
    std::int64_t count = 0;
    // What stopped an interrupted run.
    int stopSignal = 0;
    // The file it was writing when it ended (a part of a split output).
    std::filesystem::path lastFile;
    // Where that file already existed: its replacement, which holds the lines
    // written, while the old file stays as it was. Empty otherwise.
    std::filesystem::path unfinished;
};

// A write failed midway: the file has been cut back to its last whole line
// and synced, and `result()` says how many lines it holds, as for an
// interrupted run. The OutputError says what failed. When the cut failed
// too, the file may end inside the line after them.
class IncompleteOutput : public platform::OutputError {
public:
    IncompleteOutput(const platform::OutputError& error, RunResult result, bool mayEndInsideALine = false);
    const RunResult& result() const { return m_result; }
    bool mayEndInsideALine() const { return m_mayEndInsideALine; }
    // A file system that takes no larger file cannot be completed: only a
    // split output can be written there. A name that another program's file
    // has taken is not the run's to complete.
    bool resumable() const
    {
        return finding() != Finding::FileSystemTakesNoMore && finding() != Finding::NameTakenByAnotherFile;
    }

private:
    RunResult m_result;
    bool m_mayEndInsideALine;
};

// 100 items between progress reports for small counts, 1000 from 2000 items on.
std::int64_t progressStride(std::int64_t count);

// The lines and format that a target asks for, for a length.
combination::OutputShape shapeOf(const OutputTarget& target, int length);

// The file whose absence leaves a resume nothing to complete: the file, or
// the first part of a split set; nothing when it exists (or is no resume).
std::optional<std::filesystem::path> missingResumeFile(const OutputTarget& target, int length);

// The whole generation run. On a failure the file is released and the start
// control is enabled again before the OutputError (or ResumeRefused) leaves
// this function; a file that could not be started is as it was.
RunResult runGeneration(RunFrontEnd& frontEnd, const RunOptions& options = {});

} // namespace run

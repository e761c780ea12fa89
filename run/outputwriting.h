#pragma once

#include "generationrun.h"
#include "outputpreparation.h"

#include "combination/outputshape.h"
#include "platform/outputerror.h"

#include <cstdint>
#include <exception>
#include <filesystem>

namespace run {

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

// Where the writing of a part ended: the index after its last whole line, and
// the signal of a stop request that ended it (0: none did).
struct WrittenLines {
    std::int64_t end = 0;
    int stopSignal = 0;
};

// Progress in the whole output's own count, from 0 at its first line, across parts.
struct ProgressCounter {
    RunFrontEnd& frontEnd;
    const combination::OutputShape& whole;
    std::int64_t stride;
    std::int64_t next;

    void reportUpTo(std::int64_t index)
    {
        for (; next < index - whole.first; next = (next / stride + 1) * stride)
            frontEnd.reportProgress(next, whole.count());
    }
    void reportSyncing(std::int64_t end) { frontEnd.reportSyncing(end - whole.first, whole.count()); }
};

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
// says, when this returns; the files are held until then. A write that fails
// midway throws CutAfterFailure, its part cut back to its last whole line; on
// a file that is none (a pipe) the failure itself goes on.
PartsWritten writeAllParts(PreparedOutput& output, const OutputParts& parts, bool standardOutput,
                           ProgressCounter& progress, const RunOptions& options);

} // namespace run

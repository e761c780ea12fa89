#pragma once

#include "combination/outputshape.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {
class OutputFile;
}

namespace run {

// Where the output ends once the part being written was ended at once.
struct EndedAtOnce {
    // Lines the output holds, from its first.
    std::int64_t lines = 0;
    std::filesystem::path lastFile;
    // The replacement that holds them, where an old file stays as it was.
    std::filesystem::path unfinished;
};

// Ends the part being written on a whole line now (the rest of a line that a
// block cut is written) and says where the output ends; nothing while no part
// is being written. For a program that must end before the run can return to
// its loop: the window's display is gone, and the windowing system ends the
// process as soon as its handler returns. Only on the thread that writes.
std::optional<EndedAtOnce> endTheWritingNow();

// While it lives, the part `file` holds (lines `part`, from the output's line
// `outputFirst`) is the one endTheWritingNow ends.
class WritingOfAPart {
public:
    WritingOfAPart(platform::OutputFile& file, const combination::OutputShape& part, std::int64_t outputFirst,
                   std::filesystem::path name);
    ~WritingOfAPart();
    WritingOfAPart(const WritingOfAPart&) = delete;
    WritingOfAPart& operator=(const WritingOfAPart&) = delete;

    // Every line is written (up to `end`): the file is synced on another
    // thread from now on, and nothing more may be written to it.
    void linesEnd(std::int64_t end) { m_end = end; }
    EndedAtOnce endNow();

private:
    platform::OutputFile& m_file;
    const combination::OutputShape& m_part;
    std::int64_t m_outputFirst;
    std::filesystem::path m_name;
    std::optional<std::int64_t> m_end;
    WritingOfAPart* m_outer;
};

} // namespace run

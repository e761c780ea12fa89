#pragma once

#include "outputfile.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads an open file for a check or the proof of a resume: a regular file at
// any offset, a pipe or a terminal in order, each read where the last one
// ended. The file stays the OutputFile's; the reader only reads it.
class FileReader {
public:
    explicit FileReader(const OutputFile& file)
        : m_file(file)
    {
    }

    // Reads up to `size` bytes at `offset`; returns how many it got, fewer
    // only at the end. Throws OutputError when the file cannot be read, and
    // for an offset of a pipe that is not where the last read ended.
    std::size_t readAt(std::uint64_t offset, char* data, std::size_t size);

    // The first offset from `offset` on that may hold bytes other than zeros:
    // a hole of a sparse file is skipped (where the system tells), and the
    // file's size is the answer when only holes follow. A regular file only.
    std::uint64_t dataFrom(std::uint64_t offset) const;

    // Whether any offset may be read, from any thread at the same time: a
    // regular file, not a pipe or a terminal.
    bool readsAnywhere() const { return !m_file.m_readsInOrder; }

private:
    const OutputFile& m_file;
    // Where the next read of a file that cannot seek begins.
    std::uint64_t m_streamOffset = 0;
};

} // namespace platform

#pragma once

#include "outputfile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Reads a file for a check or the proof of a resume: a regular file at any
// offset, a pipe or a terminal in order, each read where the last one ended.
class FileReader {
public:
    // An existing file opened to be read only, and held so until the reader
    // goes: a run that writes it is refused, and it is refused while one
    // does (OutputError, StillBeingWritten).
    static FileReader open(const std::filesystem::path& path);
    // Standard input, held the same way (a pipe, say: then read from its start on).
    static FileReader standardInput();
    // Reads a file that is open to be written (the proof of a resume); the
    // file stays the OutputFile's.
    explicit FileReader(const OutputFile& file)
        : m_borrowed(&file)
    {
    }

    // The file read: its name, size and volume.
    const OutputFile& file() const { return m_owned ? *m_owned : *m_borrowed; }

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
    bool readsAnywhere() const { return !file().m_readsInOrder; }

private:
    explicit FileReader(OutputFile&& owned)
        : m_owned(std::move(owned))
    {
    }

    // The file this reader opened, or the one it reads for its writer.
    std::optional<OutputFile> m_owned;
    const OutputFile* m_borrowed = nullptr;
    // Where the next read of a file that cannot seek begins.
    std::uint64_t m_streamOffset = 0;
};

} // namespace platform

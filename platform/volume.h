#pragma once

#include "outputfile.h"

#include <cstdint>
#include <optional>

namespace platform {

// What the file system that holds an open file can take, and what the file
// occupies there: the questions a run asks before its first line, apart
// from the file's writing. None changes a byte of the file.

struct VolumeFacts {
    // Bytes free for the user; nothing when the system cannot tell.
    std::optional<std::uint64_t> available;
    // The largest file it holds (FAT: 4 GiB - 1); nothing when there is no known limit.
    std::optional<std::uint64_t> largestFile;
    // What it allocates a file's bytes in; nothing when the system cannot tell.
    std::optional<std::uint64_t> blockSize = std::nullopt;
    // The largest file this process may write (ulimit -f); nothing when unlimited.
    std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
    // Copy-on-write (btrfs): what a file gives back is free only once the
    // file system has committed, and a compressed file occupies less than it says.
    bool copyOnWrite = false;
    // The kernel does not name the file system (FUSE): its largest file is
    // found by trying a length.
    bool largestFileUnnamed = false;
};

// The file systems whose kind alone tells something a run must know.
enum class FileSystemKind {
    Other,
    Fat,
    CopyOnWrite,
    // FUSE: the kernel does not say which file system answers.
    Unnamed,
};

// Adds to `facts` what a file system of this kind is known to be.
void addFactsOfKind(VolumeFacts& facts, FileSystemKind kind);

// The facts of the file system that holds `file`, as the system tells them.
VolumeFacts systemVolume(const OutputFile& file);

// The largest length up to `length` that the file system takes, found by
// setting the file's end there once and back, which leaves every byte of
// the file as it was; nothing when it takes `length` or cannot tell.
std::optional<std::uint64_t> largestLengthTaken(const OutputFile& file, std::uint64_t length);

// Whether the file system can set space aside for this file at all
// (OutputFile::reserve); asks it without changing the file.
bool canReserve(const OutputFile& file);

// What the file really occupies: a sparse file less than its length.
std::uint64_t allocatedBytes(const OutputFile& file);

// What removing the file that a replacement is to take the place of would
// give back: what it occupies, less the blocks that another file shares with
// it (a reflinked copy); 0 for a file that replaces none.
std::uint64_t replacedBytes(const OutputFile& file);

// Whether another file shares blocks with this one (a reflinked copy): an
// overwrite of them needs new space, which no reservation can promise.
bool sharesBlocks(const OutputFile& file);

} // namespace platform

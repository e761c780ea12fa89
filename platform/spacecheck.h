#pragma once

#include "outputfile.h"
#include "volume.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// What the file system holding an open file can take; replaced in the tests.
using VolumeQuery = std::function<VolumeFacts(const OutputFile& file)>;

// What an output asks of the file system that holds its open file.
struct SpaceNeed {
    // The open file's final size, and how much of its beginning stays.
    std::uint64_t finalSize = 0;
    std::uint64_t kept = 0;
    // The final sizes of the files after it on the same file system (the
    // later parts of a split set).
    std::vector<std::uint64_t> laterSizes = {};
    // What other files occupy now that the run empties before it writes (an
    // earlier run's unfinished replacements of later parts).
    std::uint64_t givenBack = 0;
    // What the old files that the output's new files replace occupy: they
    // stay whole, and keep their space, until the new ones are complete.
    std::uint64_t replaced = 0;
    // Nothing can be set aside there, so the file system's own blocks that
    // map a file's blocks are counted as well.
    bool unreserved = false;
};

// Throws OutputError (Disk Full) when the output cannot be written there:
// every file counts in whole blocks of the file system, the largest of them
// must fit the largest file it takes and the process's file size limit, and
// all of them the free space, with what the open file occupies beyond its kept
// beginning and `givenBack` (nothing on a copy-on-write file system, which
// frees them only after the run). Devices and pipes are not checked.
void checkSpaceFor(const OutputFile& file, const SpaceNeed& need, const VolumeQuery& volume);

// The blocks that ext2 and ext3 need beside a file's data blocks to map them:
// an indirect block for every block / 4 data blocks past the first 12, and the
// blocks above those; an upper bound, and a close one (0.1 % of the data for
// 4 KiB blocks, 0.4 % for 1 KiB).
std::uint64_t mappingBlocks(std::uint64_t dataBlocks, std::uint64_t blockSize);

} // namespace platform

/*
 * Decides before the writing whether an output fits its file system, and throws an OutputError
 * that says which limit is in the way. The size limits come first, since they hold even where the
 * free space is unknown. The free space is then compared in whole blocks, crediting what the run
 * will release.
 */
#include "spacecheck.h"

#include "outputerror.h"

#include <algorithm>

namespace platform {

namespace {

std::uint64_t blocksFor(std::uint64_t bytes, std::uint64_t blockSize)
{
    // Rounds up without adding to bytes, which could overflow; blockSize must not be zero.
    return bytes / blockSize + (bytes % blockSize != 0 ? 1 : 0);
}

// The blocks a file of `bytes` occupies, with their mapping where nothing is reserved.
std::uint64_t occupiedBlocks(std::uint64_t bytes, std::uint64_t blockSize, bool unreserved)
{
    const std::uint64_t data = blocksFor(bytes, blockSize);
    return data + (unreserved ? mappingBlocks(data, blockSize) : 0);
}

} // namespace

std::uint64_t mappingBlocks(std::uint64_t dataBlocks, std::uint64_t blockSize)
{
    constexpr std::uint64_t kDirect = 12;
    if (dataBlocks <= kDirect)
        return 0;
    // A pointer takes four bytes, so a 4096-byte block maps 1024 blocks. At least 2 keeps the loop
    // below shrinking to its end.
    const std::uint64_t pointers = std::max<std::uint64_t>(blockSize / 4, 2);
    std::uint64_t blocks = 0;
    // For 2060 data blocks of 4096 bytes, 2048 lie past the direct ones: 2 blocks map them, 1 maps
    // those, and the result is 3 + 2 = 5.
    for (std::uint64_t level = dataBlocks - kDirect; level > 1;) {
        level = blocksFor(level, pointers);
        blocks += level;
    }
    // The top block of the double and triple indirection.
    return blocks + 2;
}

void checkSpaceFor(const OutputFile& file, const SpaceNeed& need, const VolumeQuery& volume)
{
    if (!file.isRegularFile())
        return;
    VolumeFacts facts = volume(file);
    std::uint64_t largest = need.finalSize;
    for (const std::uint64_t size : need.laterSizes)
        largest = std::max(largest, size);
    // Trying a length changes the file's end for a moment, so it is done only where the limit is
    // not known otherwise.
    if (facts.largestFileUnnamed && !facts.largestFile)
        facts.largestFile = largestLengthTaken(file, largest);
    using Space = OutputError::Space;
    const Space::Subject subject = need.laterSizes.empty() ? Space::Subject::File : Space::Subject::LargestPart;
    if (facts.largestFile && largest > *facts.largestFile)
        throw OutputError(OutputError::Kind::DiskFull, file.path(), OutputError::Finding::LargerThanFileSystemTakes,
                          {subject, largest, *facts.largestFile});
    if (facts.fileSizeLimit && largest > *facts.fileSizeLimit)
        throw OutputError(OutputError::Kind::DiskFull, file.path(), OutputError::Finding::LargerThanProcessMayWrite,
                          {subject, largest, *facts.fileSizeLimit});
    if (!facts.available)
        return;
    const std::uint64_t block = facts.blockSize.value_or(1);
    const std::uint64_t keptBlocks = occupiedBlocks(need.kept, block, need.unreserved);
    std::uint64_t neededBlocks = occupiedBlocks(need.finalSize, block, need.unreserved);
    // Kept blocks are already there: with 4096-byte blocks, a final 10000 bytes with 4096 kept
    // need 3 - 1 = 2 more.
    neededBlocks = neededBlocks > keptBlocks ? neededBlocks - keptBlocks : 0;
    for (const std::uint64_t size : need.laterSizes)
        neededBlocks += occupiedBlocks(size, block, need.unreserved);
    const std::uint64_t needed = neededBlocks * block;
    const std::uint64_t allocated = allocatedBytes(file);
    const std::uint64_t keptBytes = keptBlocks * block;
    // On a copy-on-write file system nothing comes free before the run ends.
    const std::uint64_t givenBack =
        facts.copyOnWrite ? 0 : (allocated > keptBytes ? allocated - keptBytes : 0) + need.givenBack;
    const std::uint64_t free = *facts.available + givenBack;
    if (free >= needed)
        return;
    // Only the old file's space is lacking, so the message can tell this case from a disk that is
    // too small either way.
    if (need.replaced > 0 && free + need.replaced >= needed)
        throw OutputError(OutputError::Kind::DiskFull, file.path(), OutputError::Finding::NotEnoughSpaceBesideOldFile,
                          {Space::Subject::File, needed, free});
    const Space::Subject what = !need.laterSizes.empty() ? Space::Subject::Parts
        : need.kept > 0                                    ? Space::Subject::Rest
                                                           : Space::Subject::File;
    throw OutputError(OutputError::Kind::DiskFull, file.path(), OutputError::Finding::NotEnoughSpace,
                      {what, needed, free});
}

} // namespace platform

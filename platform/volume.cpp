/*
 * Translates a file system's kind into the one fact that follows from it, leaving the other facts
 * as the caller set them.
 */
#include "volume.h"

namespace platform {

void addFactsOfKind(VolumeFacts& facts, FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::Fat:
        facts.largestFile = (std::uint64_t{1} << 32) - 1;
        break;
    case FileSystemKind::CopyOnWrite:
        facts.copyOnWrite = true;
        break;
    case FileSystemKind::Unnamed:
        facts.largestFileUnnamed = true;
        break;
    case FileSystemKind::Other:
        break;
    }
}

} // namespace platform

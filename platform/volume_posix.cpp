#include "volume.h"

#include "posixfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace platform {

using posix::descriptor;
using posix::giveBackPast;
using posix::retried;
using posix::statusOf;

namespace {

// How much of a file lies in blocks that another file shares with it (a
// reflinked copy on XFS or btrfs), as FIEMAP tells; 0 where it cannot tell.
std::uint64_t sharedBytes(int fd)
{
#ifdef FS_IOC_FIEMAP
    constexpr std::size_t kExtents = 128;
    std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t shared = 0;
    for (std::uint64_t start = 0;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            return shared;
        const fiemap_extent* extents = map->fm_extents;
        for (std::uint32_t k = 0; k < map->fm_mapped_extents; ++k) {
            if (extents[k].fe_flags & FIEMAP_EXTENT_SHARED)
                shared += extents[k].fe_length;
            if (extents[k].fe_flags & FIEMAP_EXTENT_LAST)
                return shared;
        }
        const fiemap_extent& last = extents[map->fm_mapped_extents - 1];
        start = last.fe_logical + last.fe_length;
    }
#else
    (void)fd;
    return 0;
#endif
}

} // namespace

VolumeFacts systemVolume(const OutputFile& file)
{
    VolumeFacts facts;
    struct statvfs space {};
    // A file system without a size (ramfs) has no free-space figure to go by.
    if (fstatvfs(descriptor(file.handle()), &space) == 0 && space.f_frsize > 0 && space.f_blocks > 0) {
        facts.available = std::uint64_t(space.f_bavail) * std::uint64_t(space.f_frsize);
        facts.blockSize = std::uint64_t(space.f_frsize);
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        facts.fileSizeLimit = std::uint64_t(limit.rlim_cur);
#ifdef __linux__
    // pathconf(_PC_FILESIZEBITS) answers 32 for every file system that the C
    // library does not know (tmpfs among them), so the type is asked instead.
    constexpr unsigned long kFatMagic = 0x4d44;
    constexpr unsigned long kBtrfsMagic = 0x9123683e;
    constexpr unsigned long kFuseMagic = 0x65735546;
    struct statfs type {};
    if (fstatfs(descriptor(file.handle()), &type) == 0) {
        const auto magic = static_cast<unsigned long>(type.f_type);
        addFactsOfKind(facts, magic == kFatMagic     ? FileSystemKind::Fat
                              : magic == kBtrfsMagic ? FileSystemKind::CopyOnWrite
                              : magic == kFuseMagic  ? FileSystemKind::Unnamed
                                                     : FileSystemKind::Other);
    }
#endif
    return facts;
}

std::uint64_t allocatedBytes(const OutputFile& file)
{
    // st_blocks counts 512-byte units whatever the file system's block size.
    return static_cast<std::uint64_t>(statusOf(descriptor(file.handle())).st_blocks) * 512;
}

std::optional<std::uint64_t> largestLengthTaken(const OutputFile& file, std::uint64_t length)
{
    const int fd = descriptor(file.handle());
    const std::uint64_t size = file.size();
    if (length <= size)
        return std::nullopt;
    // Only a refusal of the length itself tells; a lack of space is the space check's.
    const auto takes = [&](std::uint64_t end) {
        const bool taken = retried([&] { return ::ftruncate(fd, off_t(end)); }) == 0;
        const int error = errno;
        retried([&] { return ::ftruncate(fd, off_t(size)); });
        return taken || (error != EFBIG && error != EPERM && error != EINVAL);
    };
    // Some (fusefat) refuse every change of a length, or every growth: then nothing tells.
    if (!takes(size) || !takes(size + 1) || takes(length))
        return std::nullopt;
    std::uint64_t taken = size;
    std::uint64_t refused = length;
    while (refused - taken > 1) {
        const std::uint64_t middle = taken + (refused - taken) / 2;
        (takes(middle) ? taken : refused) = middle;
    }
    return taken;
}

bool canReserve(const OutputFile& file)
{
#ifdef FALLOC_FL_KEEP_SIZE
    if (!file.isRegularFile())
        return false;
    // One byte past the end, where no data is, set aside and given back at
    // once: the file keeps its bytes, its length and what it occupied. (A
    // hole punched there would say nothing: ext4 punches ext2's files, which
    // it cannot reserve for.)
    const int fd = descriptor(file.handle());
    const off_t end = off_t(file.size());
    if (retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, 1); }) == 0) {
        giveBackPast(fd, end, end + 1);
        return true;
    }
    return errno != EOPNOTSUPP && errno != ENOSYS;
#else
    return false;
#endif
}

std::uint64_t replacedBytes(const OutputFile& file)
{
    if (file.replacedFile() == OutputFile::kNoHandle)
        return 0;
    // Blocks that another file shares (a reflinked copy) stay in use when the old file goes.
    const int old = descriptor(file.replacedFile());
    const std::uint64_t occupied = std::uint64_t(statusOf(old).st_blocks) * 512;
    const std::uint64_t shared = sharedBytes(old);
    return occupied > shared ? occupied - shared : 0;
}

bool sharesBlocks(const OutputFile& file)
{
    return file.isOpen() && file.isRegularFile() && sharedBytes(descriptor(file.handle())) > 0;
}

} // namespace platform

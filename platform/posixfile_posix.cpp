#include "posixfile.h"

#include "outputfile.h"
#include "replacementname.h"
#include "systemreason.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace platform {

bool posix::inMemory(int fd)
{
#ifdef __linux__
    struct statfs type {};
    return fstatfs(fd, &type) == 0
        && (static_cast<unsigned long>(type.f_type) == TMPFS_MAGIC
            || static_cast<unsigned long>(type.f_type) == RAMFS_MAGIC);
#else
    (void)fd;
    return false;
#endif
}

void posix::giveBackPast(int fd, off_t end, off_t reservedEnd) noexcept
{
    [[maybe_unused]] const int ignored = ::ftruncate(fd, end);
#ifdef FALLOC_FL_PUNCH_HOLE
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, end, reservedEnd - end);
#else
    (void)reservedEnd;
#endif
}

std::size_t posix::longestNameBeside(const std::filesystem::path& path)
{
    const std::filesystem::path file = fileReachedBy(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? std::size_t(longest) : NAME_MAX;
}

void syncFolderOf(const std::filesystem::path& file, const std::filesystem::path& name)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = posix::retried([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        // A folder that this user may change but not read cannot be synced by it.
        if (errno == EACCES)
            return;
        throw OutputError(posix::failureKind(errno), name, systemReason(errno));
    }
    // Some file systems cannot sync a folder (EINVAL): their renames are as durable as they get.
    const bool synced = posix::retried([&] { return ::fsync(fd); }) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw OutputError(posix::failureKind(error), name, systemReason(error));
}

} // namespace platform

#include "replacement.h"

#include "outputerror.h"
#include "outputfile.h"
#include "systemreason.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool reaches(const std::filesystem::path& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && sameFile(named, opened);
}

OutputError::Kind kindOf(int error, OutputError::Kind otherwise)
{
    return error == EIO ? OutputError::Kind::InputOutput : otherwise;
}

} // namespace

bool Replacement::targetStillHeld() const
{
    if (m_old != kNoHandle)
        return reaches(m_target, int(m_old));
    // An old file that had gone must not have come back.
    struct stat named {};
    return ::lstat(m_target.c_str(), &named) != 0 && errno == ENOENT;
}

bool Replacement::stillNamed(const std::filesystem::path& path, Handle handle)
{
    return reaches(path, int(handle));
}

void Replacement::moveOver(const std::filesystem::path& name)
{
    int result = 0;
    do {
        result = std::rename(m_written.c_str(), m_target.c_str());
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw OutputError(kindOf(errno, OutputError::Kind::AccessDenied), name, systemReason(errno));
}

void Replacement::settle(const std::filesystem::path& name) const
{
    if (const int error = syncFolderHolding(m_target))
        throw OutputError(kindOf(error, OutputError::Kind::DiskFull), name, systemReason(error));
}

void Replacement::close(Handle handle) noexcept
{
    ::close(int(handle));
}

} // namespace platform

#include "replacement.h"

#include "outputerror.h"
#include "posixfile.h"
#include "systemreason.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool Replacement::targetStillHeld() const
{
    if (m_old != kNoHandle)
        return posix::nameReaches(m_target, int(m_old));
    // An old file that had gone must not have come back.
    struct stat named {};
    return ::lstat(m_target.c_str(), &named) != 0 && errno == ENOENT;
}

bool Replacement::stillNamed(const std::filesystem::path& path, Handle handle)
{
    return posix::nameReaches(path, int(handle));
}

void Replacement::moveOver(const std::filesystem::path& name)
{
    int result = 0;
    do {
        result = std::rename(m_written.c_str(), m_target.c_str());
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw OutputError(posix::failureKind(errno, OutputError::Kind::AccessDenied), name, systemReason(errno));
}

void Replacement::settle(const std::filesystem::path& name) const
{
    posix::syncFolderOf(m_target, name);
}

void Replacement::close(Handle handle) noexcept
{
    ::close(int(handle));
}

} // namespace platform

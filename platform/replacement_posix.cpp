#include "replacement.h"

#include "outputerror.h"
#include "outputfile.h"
#include "posixfile.h"
#include "replacementname.h"
#include "systemreason.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Replacement::Handle Replacement::create(const std::filesystem::path& name, std::filesystem::path& written)
{
    // For this user alone until it is what the old file is; never a file
    // that was there, nor one that a link leads to.
    const std::size_t longest = posix::longestNameBeside(name);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        written = replacementPath(name, uniqueReplacementPart(), longest);
        const int fd = posix::retried([&] {
            return ::open(written.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        });
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return kNoHandle;
}

bool Replacement::targetStillHeld() const
{
    if (m_old.held())
        return posix::nameReaches(m_target, int(m_old.get()));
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

void Replacement::syncFolderOfTarget(const std::filesystem::path& name) const
{
    syncFolderOf(m_target, name);
}

void Replacement::close(Handle handle) noexcept
{
    ::close(int(handle));
}

} // namespace platform

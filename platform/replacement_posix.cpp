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

bool Replacement::oldMayGo() const
{
    return true;
}

bool Replacement::stillNamed(const std::filesystem::path& path, Handle handle)
{
    return posix::nameReaches(path, int(handle));
}

namespace {

// Where renameat2 or its flag is unknown to the system or the file system.
bool flagUnknown(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace

void Replacement::moveOver(const std::filesystem::path& name)
{
#ifdef RENAME_NOREPLACE
    // An old file that had gone: nothing that came to the name since is replaced.
    if (!m_old.held()) {
        if (posix::retried([&] {
                return ::renameat2(AT_FDCWD, m_written.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE);
            }) == 0)
            return;
        if (errno == EEXIST)
            throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::NameTakenByAnotherFile);
        if (!flagUnknown(errno))
            throw OutputError(posix::failureKind(errno, OutputError::Kind::AccessDenied), name, systemReason(errno));
    }
#endif
    if (posix::retried([&] { return std::rename(m_written.c_str(), m_target.c_str()); }) != 0)
        throw OutputError(posix::failureKind(errno, OutputError::Kind::AccessDenied), name, systemReason(errno));
}

bool Replacement::exchange(const std::filesystem::path& name)
{
#ifdef RENAME_EXCHANGE
    const int result = posix::retried(
        [&] { return ::renameat2(AT_FDCWD, m_written.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE); });
    if (result == 0)
        return true;
    if (!flagUnknown(errno))
        throw OutputError(posix::failureKind(errno, OutputError::Kind::AccessDenied), name, systemReason(errno));
#else
    (void)name;
#endif
    return false;
}

void Replacement::removeOldUnderWrittenName() noexcept
{
    // Should this fail, a later run over the name, or its resume, knows the
    // old file by the mark the new one carries, and removes it.
    if (posix::nameReaches(m_written, int(m_old.get())))
        ::unlink(m_written.c_str());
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

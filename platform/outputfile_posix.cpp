#include "outputfile.h"

#include "outputerror.h"
#include "permissioncopy.h"
#include "posixfile.h"
#include "replacementname.h"
#include "systemreason.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

using posix::giveBackPast;
using posix::inMemory;
using posix::kInPlaceMark;
using posix::kReplacesMark;
using posix::longestNameBeside;
using posix::descriptor;
using posix::retried;
using posix::statusOf;

namespace {

int openRetrying(const char* path, int flags)
{
    return retried([&] { return ::open(path, flags | O_CLOEXEC, 0666); });
}

using posix::failureKind;
using posix::sameFile;

// Whether the path (through its links) still reaches the open file.
bool pathReaches(const std::filesystem::path& path, int fd)
{
    return posix::nameReaches(path, fd);
}

// A lock of the open file description: a writer holds it exclusively, a
// reader shared, and it ends with the descriptor. False when another run
// holds it; a file system without locks is written unlocked. Only a regular
// file is locked: a device or a pipe (/dev/null, /dev/full) is one node for
// every program on the machine, and two runs into it spoil nothing.
bool lockFor(int fd, OutputFile::Mode mode)
{
    if (!S_ISREG(statusOf(fd).st_mode))
        return true;
    const int operation = (mode == OutputFile::Mode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
    return retried([&] { return ::flock(fd, operation); }) == 0 || errno != EWOULDBLOCK;
}

// Opens a new file to be written: created when it is missing, and told so.
// A link to a missing file is followed and creates that file; an existing
// device or pipe is opened to be written as it is.
int openToReplace(const std::filesystem::path& path, bool& created)
{
    created = true;
    int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = openRetrying(path.c_str(), O_WRONLY);
        if (fd < 0 && errno == ENOENT) {
            created = true;
            fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT);
        }
    }
    return fd;
}

// Whether the name reaches (through its links) an existing regular file.
bool namesRegularFile(const std::filesystem::path& path)
{
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
}

// Why a file could not be opened or created: a file system without a free
// inode or quota for a new file says ENOSPC or EDQUOT.
OutputError refusedOpen(const std::filesystem::path& path, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return OutputError(OutputError::Kind::DiskFull, path, OutputError::Finding::NoRoomForANewFile);
    struct stat named {};
    if (error == ENXIO && ::stat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode))
        return OutputError(OutputError::Kind::AccessDenied, path, OutputError::Finding::SocketAtTheName);
    return OutputError(OutputError::Kind::AccessDenied, path, systemReason(error));
}

} // namespace

namespace {

// Whether a regular file has a hole before `size`: bytes that were never
// written, or were cut away by another program and left behind by later writes.
bool hasHole(int fd, std::uint64_t size)
{
    // In memory a file occupies exactly its pages, and walking them for
    // SEEK_HOLE takes longer than the rest of the confirmation by far.
    if (inMemory(fd)) {
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::uint64_t pages = (size + std::uint64_t(page) - 1) / std::uint64_t(page);
        return std::uint64_t(statusOf(fd).st_blocks) * 512 < pages * std::uint64_t(page);
    }
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    return hole >= 0 && std::uint64_t(hole) < size;
}

} // namespace

OutputFile OutputFile::open(const std::filesystem::path& path, Mode mode)
{
    if (mode == Mode::Replace && namesRegularFile(path))
        return openReplacement(path);
    // A file is the run's once it is locked and its name still reaches it: a
    // run that created it and was refused removes only a file it holds, so a
    // name that no longer reaches the locked file was removed or replaced
    // between the open and the lock, and is opened again.
    constexpr int kAttempts = 16;
    for (int attempt = 1;; ++attempt) {
        bool created = false;
        const int flags = mode == Mode::Resume ? O_RDWR : O_RDONLY;
        const int fd = mode == Mode::Replace ? openToReplace(path, created) : openRetrying(path.c_str(), flags);
        if (fd < 0)
            throw refusedOpen(path, errno);
        // A regular file that another program made meanwhile is replaced, never written over.
        if (mode == Mode::Replace && !created && S_ISREG(statusOf(fd).st_mode)) {
            ::close(fd);
            return openReplacement(path);
        }
        OutputFile file(fd, path, true, created);
        if (!lockFor(fd, mode)) {
            // Whatever this open created now belongs to the run that holds the lock.
            file.release();
            throw heldByAnotherRun(path, mode);
        }
        if (!pathReaches(path, fd) && attempt < kAttempts)
            continue;
        file.m_position = file.size();
        if (mode == Mode::Replace || mode == Mode::Resume)
            file.startWriting();
        if (mode == Mode::Resume)
            file.m_unsynced = true;
        return file;
    }
}

namespace {

// Holds the existing file that a name reaches, locked as a writer holds it,
// once the name still reaches it; -1 with errno when it cannot be opened.
int holdExisting(const std::filesystem::path& path, int flags, OutputFile::Mode mode)
{
    constexpr int kAttempts = 16;
    for (int attempt = 1;; ++attempt) {
        const int fd = openRetrying(path.c_str(), flags | O_NOCTTY);
        if (fd < 0)
            return -1;
        if (!lockFor(fd, OutputFile::Mode::Replace)) {
            ::close(fd);
            throw heldByAnotherRun(path, mode);
        }
        if (pathReaches(path, fd) || attempt >= kAttempts)
            return fd;
        ::close(fd);
    }
}

// The mode a replacement takes: the old file's, without its set-id bits, which
// the kernel drops too when another user writes a file.
mode_t modeOfReplacement(const struct stat& status)
{
    return status.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
}

// What giving a new file the old one's identity came to: done, a reason to
// write in place instead (what this user or the file system cannot give a
// new file), or an error that refuses the run.
struct IdentityGiven {
    InPlaceReason inPlace = InPlaceReason::None;
    int error = 0;
};

IdentityGiven failedToGive(int error)
{
    if (posix::notSupported(error))
        return {InPlaceReason::PermissionsNotKept, 0};
    return {InPlaceReason::None, error};
}

// Gives the new file what the old one is, in the order that keeps it, as cp -a
// does: owner and group first (a change of them afterwards clears set-id
// bits), the ACL (or none beyond the mode, where the folder's default entries
// gave the new file one) and the extended attributes, and the mode last (an
// ACL set afterwards could take its bits; the mode's group bits are the ACL's
// mask, as they were). A file system that has none of these to give (FAT)
// needs none: what counts is that the new file ends as the old one is.
IdentityGiven takeIdentity(const std::filesystem::path& oldName, int old, const struct stat& status,
                           const std::filesystem::path& newName, int fd)
{
    const struct stat made = statusOf(fd);
    if ((status.st_uid != made.st_uid || status.st_gid != made.st_gid)
        && ::fchown(fd, status.st_uid, status.st_gid) != 0)
        return errno == EPERM ? IdentityGiven{InPlaceReason::OwnedByAnotherUser, 0} : failedToGive(errno);
    switch (posix::extendedAclOf(old)) {
    case posix::Presence::Present:
        if (!posix::copyAcl(oldName, old, newName, fd))
            return failedToGive(errno);
        break;
    case posix::Presence::Absent:
        if (const posix::Presence inherited = posix::extendedAclOf(fd); inherited == posix::Presence::Unreadable)
            return failedToGive(errno);
        else if (inherited == posix::Presence::Present && !posix::removeExtendedAcl(fd))
            return failedToGive(errno);
        break;
    case posix::Presence::Unreadable:
        return failedToGive(errno);
    }
    switch (posix::extendedAttributesOf(old)) {
    case posix::Presence::Present:
        if (!posix::copyExtendedAttributes(oldName, old, newName, fd))
            return failedToGive(errno);
        break;
    case posix::Presence::Absent:
        break;
    case posix::Presence::Unreadable:
        return failedToGive(errno);
    }
    // A file system with one mode for every file (FAT) may refuse the change
    // and still give the new file the old one's mode.
    const mode_t mode = modeOfReplacement(status);
    const int changed = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (changed != 0 && changed != EPERM && !posix::notSupported(changed))
        return {InPlaceReason::None, changed};
    if ((statusOf(fd).st_mode & 07777) != mode)
        return {InPlaceReason::PermissionsNotKept, 0};
    return {};
}

// Whether no rename can give the name `target` to another file: a mount
// point (a file bind-mounted there), or a name in a folder that only takes
// new ones. Found before the first line, not by the rename at the end.
bool nameCannotMove(const std::filesystem::path& target)
{
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx named {};
    if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &named) == 0
        && (named.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (named.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
#endif
#ifdef FS_IOC_GETFLAGS
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    ::close(fd);
    return appendOnly;
#else
    return false;
#endif
}

// Why the regular file that `old` holds can only be written in place: what a
// new file of this process cannot be given, or a name that cannot move, without trying.
InPlaceReason reasonToWriteInPlace(const struct stat& status, const std::filesystem::path& target)
{
    if (::geteuid() != 0 && status.st_uid != ::geteuid())
        return InPlaceReason::OwnedByAnotherUser;
    if (nameCannotMove(target))
        return InPlaceReason::NameCannotMove;
    return InPlaceReason::None;
}

} // namespace

namespace {

// The name under which the system knows an open file, where it still reaches that file.
std::optional<std::filesystem::path> nameOfOpenFile(int fd)
{
    std::error_code error;
    const std::filesystem::path name =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error || !name.is_absolute() || !posix::nameReaches(name, fd))
        return std::nullopt;
    return name;
}

// A replacement carries the identity of the file it was made to replace until
// it takes that file's place (kReplacesMark), so that a resume never puts it
// over a file that another program has since put under the name.
std::string identityOf(const struct stat& status)
{
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// None where the file system keeps no such mark: the replacement is then taken as before.
bool markWhatItReplaces(int fd, const struct stat& old)
{
    const std::string identity = identityOf(old);
    return ::fsetxattr(fd, kReplacesMark, identity.data(), identity.size(), 0) == 0;
}

// The mark that getxattr or fgetxattr read into `mark`, `length` bytes of it.
std::optional<std::string> markRead(const char* mark, ssize_t length)
{
    if (length < 0)
        return std::nullopt;
    return std::string(mark, std::size_t(length));
}

std::optional<std::string> whatItReplaces(int fd)
{
    char mark[64];
    return markRead(mark, ::fgetxattr(fd, kReplacesMark, mark, sizeof mark));
}

} // namespace

OutputFile OutputFile::openInPlace(const std::filesystem::path& path, Handle held, InPlaceReason why)
{
    // A file written in place loses its set-id bits as a replacement does
    // (the kernel drops them itself only where another user writes it).
    const struct stat status = statusOf(descriptor(held));
    if ((status.st_mode & (S_ISUID | S_ISGID)) != 0)
        [[maybe_unused]] const int dropped = ::fchmod(descriptor(held), modeOfReplacement(status));
    OutputFile file(held, path, true, false);
    file.m_inPlace = why;
    file.m_position = file.size();
    file.startWriting();
    return file;
}

OutputFile OutputFile::openReplacement(const std::filesystem::path& path)
{
    // The old file is held first, so that a run refused for it creates
    // nothing; to be written, for a file that this user may not write is not
    // replaced either, and one written in place is written through it.
    const int old = holdExisting(path, O_RDWR, Mode::Replace);
    if (old < 0 && errno == ENOENT)
        return open(path, Mode::Replace);
    if (old < 0)
        throw refusedOpen(path, errno);
    const struct stat status = statusOf(old);
    if (!S_ISREG(status.st_mode)) {
        ::close(old);
        throw OutputError(OutputError::Kind::AccessDenied, path, OutputError::Finding::ChangedByAnotherProgram);
    }
    const std::filesystem::path target = fileReachedBy(path);
    InPlaceReason inPlace = reasonToWriteInPlace(status, target);
    std::filesystem::path replacement;
    int fd = -1;
    if (inPlace == InPlaceReason::None) {
        fd = int(Replacement::create(path, replacement));
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            inPlace = InPlaceReason::FolderNotWritable;
        } else if (fd < 0) {
            const int error = errno;
            ::close(old);
            throw refusedOpen(path, error);
        } else if (const IdentityGiven given = takeIdentity(target, old, status, replacement, fd);
                   given.inPlace != InPlaceReason::None || given.error != 0) {
            ::unlink(replacement.c_str());
            ::close(fd);
            fd = -1;
            if (given.error != 0) {
                ::close(old);
                throw OutputError(failureKind(given.error), path, systemReason(given.error));
            }
            inPlace = given.inPlace;
        }
    }
    if (inPlace != InPlaceReason::None)
        return openInPlace(path, Handle(old), inPlace);
    OutputFile file(fd, path, true, true);
    file.m_replacement = Replacement(old, replacement, target);
    file.m_replacesMarked = markWhatItReplaces(fd, status);
    file.m_otherNamesOfReplaced = status.st_nlink > 1 ? std::uint64_t(status.st_nlink - 1) : 0;
    if (!lockFor(fd, Mode::Replace)) {
        file.discard();
        throw heldByAnotherRun(path, Mode::Replace);
    }
    file.startWriting();
    return file;
}

std::size_t OutputFile::longestNameBeside(const std::filesystem::path& path)
{
    return posix::longestNameBeside(path);
}

namespace {

FileFacts factsOfStatus(const struct stat& status, bool marksAReplacement)
{
    FileFacts facts;
    facts.regular = S_ISREG(status.st_mode);
    facts.links = std::uint64_t(status.st_nlink);
    facts.thisUsers = status.st_uid == ::geteuid();
    facts.size = std::uint64_t(status.st_size);
    facts.identity = identityOf(status);
    facts.marksAReplacement = marksAReplacement;
    return facts;
}

} // namespace

std::optional<FileFacts> OutputFile::factsOfName(const std::filesystem::path& path)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0)
        return std::nullopt;
    return factsOfStatus(named, ::lgetxattr(path.c_str(), kReplacesMark, nullptr, 0) >= 0);
}

FileFacts OutputFile::factsOf(Handle handle)
{
    return factsOfStatus(statusOf(descriptor(handle)), false);
}

OutputFile::Handle OutputFile::openCandidate(const std::filesystem::path& path, bool& heldElsewhere)
{
    heldElsewhere = false;
    // Never waits for a pipe's other end, and never follows a link, should
    // the name have become one since it was looked at.
    const int fd = openRetrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd < 0 ? kNoHandle : Handle(fd);
}

OutputFile::Handle OutputFile::holdToResume(const std::filesystem::path& path)
{
    const int old = holdExisting(path, O_RDONLY, Mode::Resume);
    if (old < 0 && errno != ENOENT)
        throw refusedOpen(path, errno);
    return old < 0 ? kNoHandle : Handle(old);
}

bool OutputFile::lockForRun(Handle handle, Mode mode)
{
    return lockFor(descriptor(handle), mode);
}

std::optional<std::string> OutputFile::replacesMarkOf(const std::filesystem::path&, Handle handle)
{
    return whatItReplaces(descriptor(handle));
}

bool OutputFile::markAsReplacing(const std::filesystem::path&, Handle handle, Handle old)
{
    return markWhatItReplaces(descriptor(handle), statusOf(descriptor(old)));
}

bool OutputFile::removeIfItIs(const std::filesystem::path& path, const std::string& identity)
{
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && identityOf(named) == identity && ::unlink(path.c_str()) == 0;
}

void OutputFile::giveIdentityAgain(const std::filesystem::path& path, const std::filesystem::path& oldName, Handle old,
                                   const std::filesystem::path& newName, Handle handle)
{
    const IdentityGiven given = takeIdentity(oldName, descriptor(old), statusOf(descriptor(old)), newName, descriptor(handle));
    if (given.inPlace != InPlaceReason::None || given.error != 0) {
        const int error = given.error != 0 ? given.error : EPERM;
        throw OutputError(failureKind(error), path, systemReason(error));
    }
}

bool OutputFile::hasReplacementBeside(const std::filesystem::path& path)
{
    return !replacementsBeside(path, longestNameBeside(path)).empty();
}

void OutputFile::beginAt(std::uint64_t offset)
{
    if (m_inPlace == InPlaceReason::None) {
        truncate(offset);
        return;
    }
    m_writeBehind.settle();
    if (::lseek(descriptor(m_handle.get()), off_t(offset), SEEK_SET) < 0)
        throw OutputError(OutputError::Kind::AccessDenied, m_path, systemReason(errno));
    m_position = offset;
    m_writeBehind.restartAt(offset);
}

void OutputFile::startWriting()
{
    m_writer = true;
    m_writeBehind.start(descriptor(m_handle.get()), m_position);
}

bool OutputFile::isRegularFile() const
{
    return S_ISREG(statusOf(descriptor(m_handle.get())).st_mode);
}

std::uint64_t OutputFile::size() const
{
    return static_cast<std::uint64_t>(statusOf(descriptor(m_handle.get())).st_size);
}

bool OutputFile::readsInOrder(Handle handle)
{
    const mode_t type = statusOf(descriptor(handle)).st_mode;
    return !S_ISREG(type) && !S_ISBLK(type);
}

void OutputFile::truncate(std::uint64_t length)
{
    m_writeBehind.settle();
    // Setting the same length again would give back what is reserved past it.
    if ((size() != length && ::ftruncate(descriptor(m_handle.get()), off_t(length)) != 0)
        || ::lseek(descriptor(m_handle.get()), off_t(length), SEEK_SET) < 0)
        throw OutputError(OutputError::Kind::AccessDenied, m_path, systemReason(errno));
    m_position = length;
    m_writeBehind.restartAt(length);
}

bool OutputFile::reserve(std::uint64_t offset, std::uint64_t bytes)
{
#ifdef FALLOC_FL_KEEP_SIZE
    if (bytes == 0)
        return true;
    const int result =
        retried([&] { return ::fallocate(descriptor(m_handle.get()), FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(bytes)); });
    if (result == 0) {
        m_reservedEnd = offset + bytes;
        return true;
    }
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(errno));
#else
    (void)offset;
    (void)bytes;
#endif
    return false;
}

void OutputFile::releaseReservation() noexcept
{
    // A file written in place keeps its old bytes past the lines written until it is finished.
    const std::uint64_t end = m_inPlace == InPlaceReason::None ? m_position : std::max(m_position, size());
    if (isOpen() && m_reservedEnd > end)
        giveBackPast(descriptor(m_handle.get()), off_t(end), off_t(m_reservedEnd));
    m_reservedEnd = 0;
}

std::size_t OutputFile::takesAtOnce() const
{
    if (!m_readsInOrder)
        return SIZE_MAX;
    pollfd ready {descriptor(m_handle.get()), POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & (POLLERR | POLLHUP)) || !(ready.revents & POLLOUT))
        return 0;
    // A pipe that polls writable takes PIPE_BUF bytes without blocking.
    return PIPE_BUF;
}

std::size_t OutputFile::writeSome(const char* data, std::size_t size)
{
    const ssize_t written = ::write(descriptor(m_handle.get()), data, size);
    if (written < 0) {
        const int error = errno;
        if (error == EINTR)
            return 0;
        // FUSE file systems say EPERM at their largest file, at 2 or 4 GiB.
        const bool atPowerOfTwo = std::bit_width(m_position - 1) != std::bit_width(m_position + size);
        if (error == EFBIG || (error == EPERM && atPowerOfTwo && m_position + size > (std::uint64_t{1} << 31)))
            throw OutputError(OutputError::Kind::DiskFull, m_path, OutputError::Finding::FileSystemTakesNoMore,
                              {OutputError::Space::Subject::File, m_position + size, m_position});
        throw OutputError(failureKind(error), m_path, systemReason(error), error == EPIPE);
    }
    if (written == 0 && size > 0)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(ENOSPC));
    m_position += static_cast<std::uint64_t>(written);
    m_unsynced = true;
    m_writeBehind.written(descriptor(m_handle.get()), m_position);
    return static_cast<std::size_t>(written);
}

void OutputFile::finish()
{
    if (!isOpen())
        return;
    releaseReservation();
    m_writeBehind.end();
    // A pipe or a terminal has nothing to sync; standard output that is a file has.
    const int fd = descriptor(m_handle.get());
    if (!m_writer || !S_ISREG(statusOf(fd).st_mode))
        return;
    // What is left of the old bytes of a file written in place is no part of the output.
    if (m_inPlace != InPlaceReason::None && size() > m_position) {
        if (retried([&] { return ::ftruncate(fd, off_t(m_position)); }) != 0)
            throw OutputError(failureKind(errno), m_path, systemReason(errno));
        m_unsynced = true;
    }
    if (m_syncLeftToTheSystem)
        return;
    // A new file lasts only once its folder holds its name.
    if (m_created && !m_folderSynced && m_ownsHandle) {
        syncFolderOf(fileReachedBy(currentName()), m_path);
        m_folderSynced = true;
    }
    // So does one that the shell made for standard output: the folder of the
    // name the system says it has, where that name still reaches it.
    if (!m_ownsHandle && !m_folderSynced) {
        if (const std::optional<std::filesystem::path> name = nameOfOpenFile(fd))
            syncFolderOf(*name, m_path);
        m_folderSynced = true;
    }
    if (!m_unsynced)
        return;
    // A replacement's mode, owner and attributes, which it took from the old
    // file, are on the disk before it takes the old file's name: fdatasync
    // need not write them.
    const auto sync = m_replacement.pending() ? ::fsync : ::fdatasync;
    if (retried([&] { return sync(fd); }) != 0)
        throw OutputError(failureKind(errno), m_path, systemReason(errno));
    m_unsynced = false;
    m_writeBehind.dropSynced(fd);
}

void OutputFile::markAsWrittenInPlace(const std::string& what)
{
    const int fd = descriptor(m_handle.get());
    if (::fsetxattr(fd, kInPlaceMark, what.data(), what.size(), 0) != 0)
        return;
    // On the disk before any old byte is written over.
    if (retried([&] { return ::fsync(fd); }) != 0)
        throw OutputError(failureKind(errno), m_path, systemReason(errno));
    m_marked = true;
}

std::optional<std::string> OutputFile::inPlaceMark() const
{
    char mark[256];
    return markRead(mark, ::fgetxattr(descriptor(m_handle.get()), kInPlaceMark, mark, sizeof mark));
}

std::optional<std::string> OutputFile::inPlaceMarkOf(const std::filesystem::path& path)
{
    char mark[256];
    return markRead(mark, ::getxattr(path.c_str(), kInPlaceMark, mark, sizeof mark));
}

void OutputFile::confirmWhole(std::uint64_t expectedSize) const
{
    const int fd = descriptor(m_handle.get());
    if (!m_ownsHandle || !S_ISREG(statusOf(fd).st_mode))
        return;
    const bool whole = size() == expectedSize && !hasHole(fd, expectedSize);
    if (!whole || !pathReaches(currentName(), fd))
        throw OutputError(OutputError::Kind::AccessDenied, m_path, OutputError::Finding::ChangedByAnotherProgram);
}

void OutputFile::putInPlace(const std::function<bool()>& tryAgain)
{
    if (!isOpen() || !m_ownsHandle)
        return;
    if (m_replacement.pending()) {
        m_replacement.commit(m_handle.get(), m_path, tryAgain);
        m_folderSynced = true;
    }
    // In place now: what it replaced is no concern of the file's. Should a
    // power cut keep the mark, it names a file that is gone, and nothing reads
    // it outside a replacement.
    if (m_replacesMarked) {
        ::fremovexattr(descriptor(m_handle.get()), kReplacesMark);
        m_replacesMarked = false;
    }
    // A file written in place loses its mark only once the whole output is on the disk.
    if (m_marked) {
        const int fd = descriptor(m_handle.get());
        if (::fremovexattr(fd, kInPlaceMark) != 0 && errno != ENODATA)
            throw OutputError(failureKind(errno), m_path, systemReason(errno));
        if (retried([&] { return ::fsync(fd); }) != 0)
            throw OutputError(failureKind(errno), m_path, systemReason(errno));
        m_marked = false;
    }
    // The name reaches the output on the disk only once its folder is synced
    // (for a file that an earlier run created, say).
    if (!m_folderSynced && isRegularFile()) {
        syncFolderOf(fileReachedBy(m_path), m_path);
        m_folderSynced = true;
    }
}

void OutputFile::unlockStream(Handle handle) noexcept
{
    if (S_ISREG(statusOf(descriptor(handle)).st_mode))
        ::flock(descriptor(handle), LOCK_UN);
}

std::optional<std::string> OutputFile::closeHandle(Handle handle) noexcept
{
    // Linux releases the descriptor even when close reports an error, so never retry it.
    if (::close(descriptor(handle)) != 0 && errno != EINTR)
        return systemReason(errno);
    return std::nullopt;
}

void OutputFile::removeMade(bool onlyWhenEmpty) noexcept
{
    // Through a link the file that was made is the link's target; remove
    // exactly that file and nothing that has taken its name meanwhile.
    const int fd = descriptor(m_handle.get());
    const struct stat opened = statusOf(fd);
    std::string made = currentName().native();
    char target[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = !m_replacement.pending() ? ::readlink(self.c_str(), target, sizeof target - 1) : 0;
    if (length > 0)
        made.assign(target, std::size_t(length));
    struct stat named {};
    if (::lstat(made.c_str(), &named) == 0 && S_ISREG(named.st_mode) && sameFile(named, opened)
        && (!onlyWhenEmpty || named.st_size == 0))
        ::unlink(made.c_str());
    release();
}

void OutputFile::removeHeld() noexcept
{
    if (isOpen() && m_ownsHandle && pathReaches(m_path, descriptor(m_handle.get())))
        ::unlink(m_path.c_str());
    release();
}

void OutputFile::removeUnfinishedReplacement() noexcept
{
    if (isOpen() && m_replacement.pending() && pathReaches(m_replacement.written(), descriptor(m_handle.get())))
        ::unlink(m_replacement.written().c_str());
    release();
}

void OutputFile::release() noexcept
{
    m_writeBehind.end();
    m_replacement.releaseOld();
    if (isOpen()) {
        releaseReservation();
        if (m_ownsHandle)
            ::close(descriptor(m_handle.get()));
        else
            unlockStream(m_handle.get());
    }
    m_handle.release();
}

} // namespace platform

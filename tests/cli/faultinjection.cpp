// Loaded with LD_PRELOAD into kombinace-cli: makes chosen calls on regular
// files fail, or wait first, as a dying disk, a full one or a slow one would.
//
//   KOMBINACE_FAULTS="CALL[@AT]=ACTION[,CALL[@AT]=ACTION…]"
//
// CALL is write, fdatasync (fsync too), sync_file_range, fallocate, ftruncate, close, flock,
// rename (of a regular file, by rename or renameat2: a swap or a move that replaces nothing), fsyncdir (an fsync of a folder), fchown, fchmod, or the calls that
// read and copy an ACL or an extended attribute: fgetxattr, flistxattr, fsetxattr, fremovexattr.
// CALL#N fails only the Nth such call of the process (of those that reach AT).
// AT is a byte offset: the call fails only when it reaches that far (a write
// whose last byte would lie at AT or past it, a fallocate or ftruncate whose
// end does, a sync of a file that long); without it every such call fails. ACTION is an errno name (EIO,
// ENOSPC, EDQUOT, EPERM, EFBIG), a number of milliseconds to wait before the
// call goes on, or both as MS+NAME; SHORT+NAME for a write: the write that
// would pass AT writes the bytes before AT alone, as a filling disk does, and
// the next one fails; or SIGINT, SIGTERM, SIGKILL or SIGSTOP, raised in the
// process just before the call goes on (a stop at a known moment; SIGSTOP holds the
// process there until a check sends SIGCONT; SIGKILL ends it there). Standard streams, pipes and devices are
// never touched, so the program can still say what happened.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Fault {
    std::string call;
    bool hasOffset = false;
    std::uint64_t offset = 0;
    long waitMs = 0;
    int error = 0;
    int signal = 0;
    // A write across the offset writes up to it first.
    bool shortFirst = false;
    // Only the Nth call, where N is given; the calls seen so far.
    long nth = 0;
    long seen = 0;
};

int errorNamed(const std::string& name)
{
    static const struct {
        const char* name;
        int error;
    } kErrors[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EPERM", EPERM}, {"EFBIG", EFBIG},
                   {"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP},
                   {"EACCES", EACCES}, {"EXDEV", EXDEV}};
    for (const auto& known : kErrors) {
        if (name == known.name)
            return known.error;
    }
    return 0;
}

std::vector<Fault> readFaults()
{
    std::vector<Fault> faults;
    const char* text = std::getenv("KOMBINACE_FAULTS");
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string entry = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        Fault fault;
        std::string target = entry.substr(0, equals);
        std::string action = entry.substr(equals + 1);
        if (const std::size_t hash = target.find('#'); hash != std::string::npos) {
            fault.nth = std::strtol(target.c_str() + hash + 1, nullptr, 10);
            target.erase(hash, target.find('@', hash) == std::string::npos ? std::string::npos
                                                                            : target.find('@', hash) - hash);
        }
        if (const std::size_t at = target.find('@'); at != std::string::npos) {
            fault.hasOffset = true;
            fault.offset = std::strtoull(target.c_str() + at + 1, nullptr, 10);
            target.resize(at);
        }
        fault.call = target;
        if (action.rfind("SHORT+", 0) == 0) {
            fault.shortFirst = true;
            action.erase(0, 6);
        }
        if (const std::size_t plus = action.find('+'); plus != std::string::npos) {
            fault.waitMs = std::strtol(action.c_str(), nullptr, 10);
            fault.error = errorNamed(action.substr(plus + 1));
        } else if (!action.empty() && action[0] >= '0' && action[0] <= '9') {
            fault.waitMs = std::strtol(action.c_str(), nullptr, 10);
        } else if (action == "SIGINT" || action == "SIGTERM" || action == "SIGSTOP" || action == "SIGKILL") {
            fault.signal = action == "SIGINT" ? SIGINT : action == "SIGTERM" ? SIGTERM : action == "SIGKILL" ? SIGKILL : SIGSTOP;
        } else {
            fault.error = errorNamed(action);
        }
        faults.push_back(fault);
    }
    return faults;
}

// Never destroyed: a close at the process's exit, after static destruction, still reads it.
std::vector<Fault>& faults()
{
    static std::vector<Fault>* const list = new std::vector<Fault>(readFaults());
    return *list;
}

bool regularFile(int fd)
{
    struct stat status {};
    return fd > STDERR_FILENO && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool folder(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// The error a call reaching `end` must fail with, after its wait; 0 to go on.
int faultOf(const char* call, std::uint64_t end)
{
    for (Fault& fault : faults()) {
        if (fault.call != call || (fault.hasOffset && end < fault.offset))
            continue;
        if (fault.nth > 0 && ++fault.seen != fault.nth)
            continue;
        if (fault.waitMs > 0) {
            const timespec wait {fault.waitMs / 1000, (fault.waitMs % 1000) * 1000000};
            nanosleep(&wait, nullptr);
        }
        if (fault.signal != 0)
            raise(fault.signal);
        return fault.error;
    }
    return 0;
}

// The same for a call on the regular file `fd`; every other file goes on.
int faultFor(const char* call, int fd, std::uint64_t end)
{
    return regularFile(fd) ? faultOf(call, end) : 0;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::uint64_t positionOf(int fd)
{
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position < 0 ? 0 : std::uint64_t(position);
}

std::uint64_t sizeOf(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

// The bytes a write from `start` may write before it stops short; 0 when it is not cut.
std::uint64_t shortWrite(int fd, std::uint64_t start, std::uint64_t size)
{
    for (const Fault& fault : faults()) {
        if (fault.call == "write" && fault.shortFirst && fault.hasOffset && start < fault.offset
            && start + size > fault.offset && regularFile(fd))
            return fault.offset - start;
    }
    return 0;
}

} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (size > 0) {
        if (const std::uint64_t before = shortWrite(fd, positionOf(fd), size); before > 0)
            return real(fd, data, before);
        if (const int error = faultFor("write", fd, positionOf(fd) + size - 1)) {
            errno = error;
            return -1;
        }
    }
    return real(fd, data, size);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (const int error = faultFor("fdatasync", fd, sizeOf(fd))) {
        errno = error;
        return -1;
    }
    return real(fd);
}

// The write-behind's calls: one that waits for the disk waits longer on a slow one.
extern "C" int sync_file_range(int fd, off_t offset, off_t length, unsigned int flags)
{
    static const auto real = next<int (*)(int, off_t, off_t, unsigned int)>("sync_file_range");
    if (const int error = faultFor("sync_file_range", fd, std::uint64_t(offset + length))) {
        errno = error;
        return -1;
    }
    return real(fd, offset, length, flags);
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (const int error = folder(fd) ? faultOf("fsyncdir", 0) : faultFor("fdatasync", fd, sizeOf(fd))) {
        errno = error;
        return -1;
    }
    return real(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (const int error = faultFor("fallocate", fd, std::uint64_t(offset + length))) {
        errno = error;
        return -1;
    }
    return real(fd, mode, offset, length);
}

extern "C" int fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return fallocate(fd, mode, offset, length);
}

extern "C" int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    if (const int error = faultFor("ftruncate", fd, std::uint64_t(length))) {
        errno = error;
        return -1;
    }
    return real(fd, length);
}

extern "C" int ftruncate64(int fd, off_t length)
{
    return ftruncate(fd, length);
}

extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const int error = faultFor("close", fd, 0);
    // Linux releases the descriptor even when close reports an error.
    const int result = real(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}

extern "C" int flock(int fd, int operation)
{
    static const auto real = next<int (*)(int, int)>("flock");
    if ((operation & LOCK_UN) == 0) {
        if (const int error = faultFor("flock", fd, 0)) {
            errno = error;
            return -1;
        }
    }
    return real(fd, operation);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    struct stat status {};
    if (lstat(from, &status) == 0 && S_ISREG(status.st_mode)) {
        if (const int error = faultOf("rename", std::uint64_t(status.st_size))) {
            errno = error;
            return -1;
        }
    }
    return real(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    struct stat status {};
    if (fstatat(fromFolder, from, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
        if (const int error = faultOf("rename", std::uint64_t(status.st_size))) {
            errno = error;
            return -1;
        }
    }
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    if (const int error = faultFor("fchown", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    if (const int error = faultFor("fchmod", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, mode);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    static const auto real = next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (const int error = faultFor("fsetxattr", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, name, value, size, flags);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr");
    if (const int error = faultFor("fgetxattr", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, name, value, size);
}

extern "C" ssize_t flistxattr(int fd, char* list, size_t size)
{
    static const auto real = next<ssize_t (*)(int, char*, size_t)>("flistxattr");
    if (const int error = faultFor("flistxattr", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, list, size);
}

extern "C" int fremovexattr(int fd, const char* name)
{
    static const auto real = next<int (*)(int, const char*)>("fremovexattr");
    if (const int error = faultFor("fremovexattr", fd, 0)) {
        errno = error;
        return -1;
    }
    return real(fd, name);
}

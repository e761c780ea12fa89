// Preloaded into the program under the crash explorer: a write to a regular
// file goes through sendfile from a memory file, a call no model of the
// explorer knows. The explorer must refuse the trace and name the call.
#include <cerrno>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || size == 0)
        return next(fd, data, size);
    const int staged = memfd_create("staged", MFD_CLOEXEC);
    if (staged < 0)
        return next(fd, data, size);
    ssize_t result = next(staged, data, size);
    if (result > 0) {
        off_t from = 0;
        result = sendfile(fd, staged, &from, size_t(result));
    }
    const int error = errno;
    close(staged);
    errno = error;
    return result;
}

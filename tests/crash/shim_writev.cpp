// Preloaded into the program under the crash explorer: every write goes as a
// writev of one piece, as another C library or a later version of the
// program might write. The explorer must judge the run as it judges writes.
#include <sys/uio.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    iovec piece{const_cast<void*>(data), size};
    return ::writev(fd, &piece, 1);
}

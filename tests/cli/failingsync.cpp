// Loaded with LD_PRELOAD into kombinace-cli: every sync of a file's data
// fails as a dying disk's would, so that a run must not report success.
#include <cerrno>

extern "C" int fdatasync(int)
{
    errno = EIO;
    return -1;
}

extern "C" int fsync(int)
{
    errno = EIO;
    return -1;
}

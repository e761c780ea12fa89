// Loaded with LD_PRELOAD into kombinace-cli: every reservation fails as it
// does for a user over their disk quota.
#include <cerrno>
#include <sys/types.h>

extern "C" int fallocate(int, int, off_t, off_t)
{
    errno = EDQUOT;
    return -1;
}

extern "C" int fallocate64(int, int, off_t, off_t)
{
    errno = EDQUOT;
    return -1;
}

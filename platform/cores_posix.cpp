/*
 * Counts the processors in the affinity mask on Linux, and the hardware threads elsewhere or when
 * the mask cannot be read.
 */
#include "cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace platform {

int usableCores()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed) > 0 ? CPU_COUNT(&allowed) : 1;
#endif
    const unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency() gives 0 when the count is unknown.
    return count > 0 ? int(count) : 1;
}

} // namespace platform

/*
 * Counts the set bits of the process's affinity mask: a mask of binary 1011 gives 3.
 */
#include "cores.h"

#include <windows.h>

#include <bitset>

namespace platform {

int usableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // A failed call or an empty mask counts as one processor.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return int(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

} // namespace platform

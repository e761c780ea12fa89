/*
 * Finds the smallest right shift that brings a total down to int's maximum or below: 2^31 - 1
 * needs 0, 2^31 needs 1.
 */
#include "progressscale.h"

#include <limits>

namespace windowrules {

int progressShift(std::int64_t total)
{
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return shift;
}

} // namespace windowrules

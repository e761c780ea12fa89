/*
 * Finds the smallest right shift that brings a count into the range of int: 2^31 - 1 needs 0, 2^31
 * needs 1.
 */
#include "progressscale.h"

#include <limits>

int progressShift(qint64 total)
{
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return shift;
}

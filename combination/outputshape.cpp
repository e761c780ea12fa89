#include "outputshape.h"

namespace combination {

std::int64_t OutputShape::lineAt(std::uint64_t offset) const
{
    // The last line that begins at or before the offset.
    std::int64_t low = first;
    std::int64_t high = end;
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (offsetOf(middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace combination

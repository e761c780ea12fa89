#pragma once

#include "lines.h"

#include <cstdint>
#include <string>

namespace combination {

// Which lines an output holds and how they look: the lines first to end - 1
// of a length, in a format. Offsets count from the output's first byte.
struct OutputShape {
    int length = kMinLength;
    LineFormat format = LineFormat::Numbered;
    std::int64_t first = 0;
    std::int64_t end = 0;

    static OutputShape whole(int length, LineFormat format = LineFormat::Numbered)
    {
        return {length, format, 0, combinationCount(length)};
    }

    std::int64_t count() const { return end - first; }
    std::string line(std::int64_t index) const { return buildLine(index, length, format); }
    // Where the line `index` begins in this output (its size when index == end).
    std::uint64_t offsetOf(std::int64_t index) const
    {
        return std::uint64_t(exactSizeBefore(index, length, format) - exactSizeBefore(first, length, format));
    }
    std::uint64_t size() const { return offsetOf(end); }
    // The line that holds the byte at `offset` (end when offset is the size).
    std::int64_t lineAt(std::uint64_t offset) const;
};

} // namespace combination

#pragma once

#include "outputshape.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace combination {

// A part size that no split plan can be made of.
class SplitPlanRefused : public std::invalid_argument {
public:
    enum class Reason {
        // A part of `partSize` bytes could not hold the longest line, `longestLine` bytes,
        PartBelowOneLine,
        // or there would be more parts than a plan makes.
        TooManyParts,
    };

    SplitPlanRefused(Reason reason, std::uint64_t partSize, std::uint64_t longestLine);

    Reason reason() const { return m_reason; }
    std::uint64_t partSize() const { return m_partSize; }
    std::uint64_t longestLine() const { return m_longestLine; }

private:
    Reason m_reason;
    std::uint64_t m_partSize;
    std::uint64_t m_longestLine;
};

// An output cut into parts of at most a given size, each ending on a whole
// line, each filled with as many lines as fit: out.txt becomes out.001.txt,
// out.002.txt, … (more digits when more than 999 parts are needed).
class SplitPlan {
public:
    // The most parts a plan makes; a smaller part size is refused.
    static constexpr std::int64_t kMaxParts = 1000000;

    // Throws SplitPlanRefused when a part could not hold the longest line, or
    // when there would be more than kMaxParts parts.
    SplitPlan(const OutputShape& whole, std::uint64_t partSize);

    std::int64_t partCount() const { return std::int64_t(m_starts.size()); }
    // The lines of part k (from 0) as an output of their own.
    OutputShape part(std::int64_t k) const;
    std::filesystem::path partPath(const std::filesystem::path& base, std::int64_t k) const;

private:
    OutputShape m_whole;
    std::vector<std::int64_t> m_starts;
    int m_digits = 3;
};

} // namespace combination

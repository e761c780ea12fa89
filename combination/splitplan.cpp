/*
 * Cuts an output into parts that end on whole lines. The constructor walks the output once, notes
 * the first line of each part and then settles how many digits the part numbers take. part() and
 * partPath() only read those results, so a part ends where the next one starts.
 */
#include "splitplan.h"

#include <algorithm>

namespace combination {

SplitPlanRefused::SplitPlanRefused(Reason reason, std::uint64_t partSize, std::uint64_t longestLine)
    : std::invalid_argument("split plan refused")
    , m_reason(reason)
    , m_partSize(partSize)
    , m_longestLine(longestLine)
{
}

SplitPlan::SplitPlan(const OutputShape& whole, std::uint64_t partSize)
    : m_whole(whole)
{
    // The last line is the longest one.
    const std::uint64_t longest = whole.offsetOf(whole.end) - whole.offsetOf(whole.end - 1);
    // Also keeps the loop below moving: a part that holds the longest line takes at least one line
    // each time.
    if (partSize < longest)
        throw SplitPlanRefused(SplitPlanRefused::Reason::PartBelowOneLine, partSize, longest);
    for (std::int64_t start = whole.first; start < whole.end;) {
        // Tested before the push, so a plan of exactly kMaxParts parts still passes.
        if (std::int64_t(m_starts.size()) == kMaxParts)
            throw SplitPlanRefused(SplitPlanRefused::Reason::TooManyParts, partSize, longest);
        m_starts.push_back(start);
        // The first line that no longer fits into this part.
        const std::uint64_t limit = whole.offsetOf(start) + partSize;
        start = limit >= whole.size() ? whole.end : whole.lineAt(limit);
    }
    // 999 parts keep three digits, 1000 parts take four.
    m_digits = std::max<int>(3, decimalDigits(std::int64_t(m_starts.size())));
}

OutputShape SplitPlan::part(std::int64_t k) const
{
    OutputShape part = m_whole;
    part.first = m_starts[std::size_t(k)];
    part.end = k + 1 < partCount() ? m_starts[std::size_t(k + 1)] : m_whole.end;
    return part;
}

std::filesystem::path SplitPlan::partPath(const std::filesystem::path& base, std::int64_t k) const
{
    std::string number = std::to_string(k + 1);
    // For k = 0 and three digits, "1" gets two zeros and becomes "001".
    number.insert(0, std::size_t(std::max<int>(0, m_digits - int(number.size()))), '0');
    std::filesystem::path path = base;
    path.replace_filename(base.stem().native() + std::filesystem::path("." + number).native()
                          + base.extension().native());
    return path;
}

} // namespace combination

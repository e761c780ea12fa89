/*
 * Filters progress reports in two stages: one that repeats the last told percent is dropped unless
 * it is the final one, and the rest are put to the throttle.
 */
#include "accessiblepace.h"

namespace windowrules {

AccessiblePace::AccessiblePace(Clock::duration interval)
    : m_throttle(interval)
{
}

bool AccessiblePace::shouldTell(std::int64_t index, std::int64_t total, Clock::time_point now)
{
    if (total != m_total || index < m_lastIndex) {
        m_throttle.restart();
        m_total = total;
        m_lastPercent = -1;
    }
    m_lastIndex = index;
    const std::int64_t percent = total > 0 ? index * 100 / total : 100;
    if (index != total && percent == m_lastPercent)
        return false;
    if (!m_throttle.shouldShow(index, total, now))
        return false;
    // Stored only for a told report, so a percent the throttle held back is tried again at the
    // next one.
    m_lastPercent = percent;
    return true;
}

} // namespace windowrules

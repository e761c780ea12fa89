/*
 * Thins out progress reports by elapsed time; only a shown report resets the clock, so suppressed
 * ones cannot put off the next update.
 */
#include "progressthrottle.h"

namespace run {

ProgressThrottle::ProgressThrottle(Clock::duration interval)
    : m_interval(interval)
{
}

void ProgressThrottle::restart()
{
    m_shownAny = false;
}

bool ProgressThrottle::shouldShow(std::int64_t index, std::int64_t total, Clock::time_point now)
{
    if (index != total && m_shownAny && now - m_lastShown < m_interval)
        return false;
    m_lastShown = now;
    m_shownAny = true;
    return true;
}

} // namespace run

#pragma once

#include "run/progressthrottle.h"

#include <chrono>
#include <cstdint>

namespace windowrules {

// How often a window tells a screen reader that a run went on: at a change of
// whole percent, at most once an interval (twice a second), and always at
// the first and the last report of a run. A screen reader asks back on each
// change it hears; at this pace it keeps up with the keys and speaks the progress.
class AccessiblePace {
public:
    using Clock = run::ProgressThrottle::Clock;

    explicit AccessiblePace(Clock::duration interval = std::chrono::milliseconds(500));

    // True when the report (index of total) is to be told at `now`. A report
    // of another total, or one behind the last told, begins a new run.
    bool shouldTell(std::int64_t index, std::int64_t total, Clock::time_point now = Clock::now());

private:
    run::ProgressThrottle m_throttle;
    std::int64_t m_total = -1;
    std::int64_t m_lastIndex = 0;
    std::int64_t m_lastPercent = -1;
};

} // namespace windowrules

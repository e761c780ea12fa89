#pragma once

#include <chrono>
#include <cstdint>

namespace run {

// Turns a run's progress reports into as many updates as a person can follow:
// the first report after a (re)start, the final one, and in between one per
// interval.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressThrottle(Clock::duration interval);

    // Forgets the last update: the next report is shown.
    void restart();
    // True when the report (index of total) is to be shown at `now`.
    bool shouldShow(std::int64_t index, std::int64_t total, Clock::time_point now = Clock::now());

private:
    Clock::duration m_interval;
    Clock::time_point m_lastShown;
    bool m_shownAny = false;
};

} // namespace run

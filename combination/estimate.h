#pragma once

#include <cstdint>

namespace combination {

struct Estimate {
    std::int64_t count = 0;
    int digits = 0;
    std::int64_t estimatedBytes = 0;
    double megabytes = 0.0;
};

// Every line is counted as if its number had as many digits as the count,
// so the estimate is always a little above the exact size.
Estimate estimateOutput(int length);

} // namespace combination

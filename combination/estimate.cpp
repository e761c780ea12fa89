#include "estimate.h"

#include "lines.h"

namespace combination {

Estimate estimateOutput(int length)
{
    Estimate estimate;
    estimate.count = combinationCount(length);
    estimate.digits = decimalDigits(estimate.count);
    // Every line is counted with as many digits as the count has.
    estimate.estimatedBytes = line::size(length, estimate.digits, LineFormat::Numbered) * estimate.count;
    estimate.megabytes = static_cast<double>(estimate.estimatedBytes) * (1.0 / 1024) * (1.0 / 1024);
    return estimate;
}

} // namespace combination

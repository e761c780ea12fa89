/*
 * Estimates an output's size from one uniform line length.
 */
#include "estimate.h"

#include "lines.h"

namespace combination {

Estimate estimateOutput(int length)
{
    Estimate estimate;
    estimate.count = combinationCount(length);
    estimate.digits = decimalDigits(estimate.count);
    // With length 3 and a 4-digit count, each line counts as 12 bytes.
    estimate.estimatedBytes = (length + estimate.digits + 5) * estimate.count;
    estimate.megabytes = static_cast<double>(estimate.estimatedBytes) * (1.0 / 1024) * (1.0 / 1024);
    return estimate;
}

} // namespace combination

#pragma once

#include <cstdint>
#include <string>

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

// Fixed point with two decimals, rounded half away from zero from the exact
// binary value of the double (1.625 gives "1.63", which printf would not).
std::string formatTwoDecimals(double value, const std::string& decimalSeparator);

// "Počet kombinací: %d," and "Přibližná velikost: %0.2f MB" (UTF-8), joined by a line break: CR LF in the window's statistics label,
// LF on a terminal.
std::string statisticsText(int length, const std::string& decimalSeparator, const std::string& lineBreak = "\r\n");

} // namespace combination

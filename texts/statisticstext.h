#pragma once

#include <string>

namespace texts {

// Fixed point with two decimals, rounded half away from zero from the exact
// binary value of the double (1.625 gives "1.63", which printf would not).
std::string formatTwoDecimals(double value, const std::string& decimalSeparator);

// "Počet kombinací: %d," and "Přibližná velikost: %0.2f MB" (UTF-8), joined by a line break: CR LF in the window's statistics label,
// LF on a terminal.
std::string statisticsText(int length, const std::string& decimalSeparator, const std::string& lineBreak = "\r\n");

} // namespace texts

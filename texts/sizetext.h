#pragma once

#include <cstdint>
#include <string>

namespace texts {

// How the user's locale writes numbers: its decimal point and the separator
// of thousands (none in the C locale).
struct NumberFormat {
    std::string decimalPoint = ".";
    std::string thousandsSeparator;
};

// The number format of the environment's LC_NUMERIC; the program's own
// locale stays as it was.
NumberFormat numberFormatOfEnvironment();

// The format sizes are written in; a front end sets it once, at its start.
void setNumberFormat(const NumberFormat& format);

// A count of bytes as people read it, with the exact bytes beside it in the
// set number format: "186,97 GiB (200 752 351 802 B)", "512 B".
std::string sizeText(std::uint64_t bytes);

// The same count in binary units alone: "186,97 GiB", "512 B".
std::string binarySizeText(std::uint64_t bytes);

} // namespace texts

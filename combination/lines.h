#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lineformat.h"

namespace combination {

// 2^length; every length the program accepts fits easily in 64 bits.
std::int64_t combinationCount(int length);

// True when bit k of x is 1.
bool IsBitSet(std::int64_t x, std::uint8_t k);

// The low `length` bits of index, most significant first: 'I' for 1, 'l' for 0.
std::string BuildCombination(std::int64_t index, int length);

// The index a combination string stands for, its characters read as bits
// ('I' for 1, 'l' for 0); nothing when it is empty, longer than the longest
// combination, or holds any other character.
std::optional<std::int64_t> indexOfCombination(std::string_view combination);

// "<combination> - <index>\r\n", or "<combination>\n" when plain.
std::string buildLine(std::int64_t index, int length, LineFormat format = LineFormat::Numbered);

// The index of the line of an output of this length and format that `text`
// begins with, its line end included; nothing when it begins with no whole line.
std::optional<std::int64_t> indexOfLineAtStart(std::string_view text, int length, LineFormat format);

// Number of decimal digits of a non-negative value.
int decimalDigits(std::int64_t value);

// Exact size in bytes of the lines with indices below `index`: where the line
// `index` begins in the output file.
std::int64_t exactSizeBefore(std::int64_t index, int length, LineFormat format = LineFormat::Numbered);

// Exact size in bytes of the whole output file for a length.
std::int64_t exactFileSize(int length);

} // namespace combination

#pragma once

#include <cstddef>
#include <string_view>

namespace combination {

constexpr int kMinLength = 8;
constexpr int kMaxLength = 32;

// How the lines of an output look.
enum class LineFormat {
    // "<combination> - <index>\r\n", the program's own file.
    Numbered,
    // "<combination>\n", the strings alone, as other wordlist generators write them.
    Plain,
};

// What a line is made of, in this order: the combination, one character a
// bit, most significant first; for a numbered line the separator and the
// index in decimal; then the line's end. Whatever writes, sizes, estimates or
// reads lines takes them from here.
namespace line {

inline constexpr char kOne = 'I';
inline constexpr char kZero = 'l';
inline constexpr std::string_view kSeparator = " - ";
inline constexpr std::string_view kNumberedEnd = "\r\n";
inline constexpr std::string_view kPlainEnd = "\n";
// The index of the last line of the longest output, 2^32 - 1, has ten digits.
inline constexpr int kMaxIndexDigits = 10;

constexpr std::string_view end(LineFormat format)
{
    return format == LineFormat::Plain ? kPlainEnd : kNumberedEnd;
}

// The bytes of a line besides its combination and the digits of its index.
constexpr int framing(LineFormat format)
{
    return format == LineFormat::Plain ? int(kPlainEnd.size()) : int(kSeparator.size() + kNumberedEnd.size());
}

// The bytes of a line whose index has `digits` digits.
constexpr int size(int length, int digits, LineFormat format)
{
    return length + (format == LineFormat::Plain ? 0 : digits) + framing(format);
}

} // namespace line

// The longest line of any output.
inline constexpr std::size_t kMaxLineLength = std::size_t(line::size(kMaxLength, line::kMaxIndexDigits, LineFormat::Numbered));

} // namespace combination

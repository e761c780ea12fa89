#include "lines.h"

namespace combination {

std::int64_t combinationCount(int length)
{
    return std::int64_t{1} << length;
}

bool IsBitSet(std::int64_t x, std::uint8_t k)
{
    return ((x >> k) & 1) == 1;
}

std::string BuildCombination(std::int64_t index, int length)
{
    std::string result;
    for (int k = length - 1; k >= 0; --k)
        result += IsBitSet(index, static_cast<std::uint8_t>(k)) ? line::kOne : line::kZero;
    return result;
}

std::string buildLine(std::int64_t index, int length, LineFormat format)
{
    std::string text = BuildCombination(index, length);
    if (format == LineFormat::Numbered)
        (text += line::kSeparator) += std::to_string(index);
    text += line::end(format);
    return text;
}

int decimalDigits(std::int64_t value)
{
    // Starting at 1 makes zero count as one digit.
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::int64_t exactSizeBefore(std::int64_t index, int length, LineFormat format)
{
    if (format == LineFormat::Plain)
        return index * line::size(length, 0, format);
    const std::int64_t fixedPart = line::size(length, 0, format);
    std::int64_t total = 0;
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 10;
    for (int digits = 1; rangeStart < index; ++digits) {
        const std::int64_t end = rangeEnd < index ? rangeEnd : index;
        total += (end - rangeStart) * (fixedPart + digits);
        rangeStart = rangeEnd;
        rangeEnd *= 10;
    }
    return total;
}

std::int64_t exactFileSize(int length)
{
    return exactSizeBefore(combinationCount(length), length);
}

std::optional<std::int64_t> indexOfLineAtStart(std::string_view text, int length, LineFormat format)
{
    if (length <= 0 || text.size() < std::size_t(length))
        return std::nullopt;
    const std::optional<std::int64_t> index = indexOfCombination(text.substr(0, std::size_t(length)));
    if (!index)
        return std::nullopt;
    // The combination alone gives the index; the comparison then checks the separator, number and
    // line end.
    const std::string line = buildLine(*index, length, format);
    if (text.compare(0, line.size(), line) != 0)
        return std::nullopt;
    return index;
}

std::optional<std::int64_t> indexOfCombination(std::string_view combination)
{
    if (combination.empty() || combination.size() > std::size_t(kMaxLength))
        return std::nullopt;
    std::int64_t index = 0;
    for (const char c : combination) {
        if (c != line::kOne && c != line::kZero)
            return std::nullopt;
        index = index * 2 + (c == line::kOne ? 1 : 0);
    }
    return index;
}

} // namespace combination

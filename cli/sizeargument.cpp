#include "sizeargument.h"

#include <charconv>

namespace cli {

std::optional<std::uint64_t> parseSize(const std::string& text)
{
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr == text.data())
        return std::nullopt;
    const std::string unit(result.ptr, text.data() + text.size());
    int shift = 0;
    if (unit == "K")
        shift = 10;
    else if (unit == "M")
        shift = 20;
    else if (unit == "G")
        shift = 30;
    else if (!unit.empty())
        return std::nullopt;
    if (value > (std::uint64_t(-1) >> shift))
        return std::nullopt;
    return value << shift;
}

} // namespace cli

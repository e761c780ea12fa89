/*
 * Turns a size such as 10M into bytes: the leading digits are read as a number, and what follows
 * must equal one suffix of the table exactly, case included.
 */
#include "sizeargument.h"

#include <charconv>

namespace cli {

namespace {

struct Unit {
    const char* suffix;
    std::uint64_t multiple;
};

constexpr std::uint64_t kKi = 1024;
constexpr std::uint64_t kK = 1000;
// The suffixes of split(1): K and KiB count 1024, KB 1000, and so on up to T.
constexpr Unit kUnits[] = {
    {"", 1},
    {"K", kKi}, {"k", kKi}, {"KiB", kKi}, {"KB", kK},
    {"M", kKi * kKi}, {"MiB", kKi * kKi}, {"MB", kK * kK},
    {"G", kKi * kKi * kKi}, {"GiB", kKi * kKi * kKi}, {"GB", kK * kK * kK},
    {"T", kKi * kKi * kKi * kKi}, {"TiB", kKi * kKi * kKi * kKi}, {"TB", kK * kK * kK * kK},
};

} // namespace

std::optional<std::uint64_t> parseSize(const std::string& text)
{
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A sign, a leading blank or a bare "K" gives no digits and ends here, as does a number past
    // 64 bits.
    if (result.ec != std::errc() || result.ptr == text.data())
        return std::nullopt;
    const std::string suffix(result.ptr, text.data() + text.size());
    for (const Unit& unit : kUnits) {
        if (suffix != unit.suffix)
            continue;
        // Dividing the limit keeps the product from wrapping: 16777215T passes, 16777216T would be
        // 2^64 and is refused.
        if (value > std::uint64_t(-1) / unit.multiple)
            return std::nullopt;
        return value * unit.multiple;
    }
    return std::nullopt;
}

} // namespace cli

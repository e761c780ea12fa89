#include "lengthtext.h"

#include "combination/lines.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace windowrules {

namespace {

// An optional sign and at least one digit; larger numbers saturate.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    if (position == text.size())
        return std::nullopt;
    constexpr std::int64_t kSaturation = std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = std::min(kSaturation, magnitude * 10 + (c - '0'));
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

bool isTypedCharacterAllowed(char32_t c)
{
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
}

LengthTextState lengthTextState(std::string_view text)
{
    // Bytes of other characters are never digits or signs, so UTF-8 needs no decoding here.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isTypedCharacterAllowed(char32_t(c)); }))
        return LengthTextState::Refused;
    return parseInteger(text) ? LengthTextState::Number : LengthTextState::Unfinished;
}

int lengthFromText(std::string_view text, int previous)
{
    const std::optional<std::int64_t> parsed = parseInteger(text);
    if (!parsed)
        return previous;
    return int(std::clamp<std::int64_t>(*parsed, combination::kMinLength, combination::kMaxLength));
}

int steppedLength(int length, int steps)
{
    return int(std::clamp<std::int64_t>(std::int64_t{length} + steps, combination::kMinLength,
                                        combination::kMaxLength));
}

std::string lengthText(int length)
{
    return std::to_string(length);
}

} // namespace windowrules

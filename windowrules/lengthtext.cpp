/*
 * Turns the text of a length box into a number in steps: the bytes are decoded to code points,
 * outer blanks dropped, digits of other scripts mapped to ASCII, and only then are the sign and
 * digits parsed. lengthTextState and lengthFromText share these steps, so they agree on which
 * texts are numbers. The functions keep no state between calls; the caller passes in the previous
 * length.
 */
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
    // The cap is applied after each digit, so the next multiplication by 10 stays far inside 64
    // bits however long the text is: 99999999999 ends as 2147483647.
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

// The code points of the zeros of Unicode's decimal digits: each block holds 0 to 9 in order.
constexpr char32_t kDigitZeros[] = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6,
    0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0,
    0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

std::optional<char> asciiDigit(char32_t c)
{
    // U+0663 lies 3 past the zero U+0660 and so gives '3'.
    for (const char32_t zero : kDigitZeros)
        if (c >= zero && c < zero + 10)
            return char('0' + (c - zero));
    return std::nullopt;
}

// What a pasted text may carry around its digits: blanks and a line break.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x00A0 || c == 0x2007 || c == 0x202F
        || c == 0x3000;
}

// The next code point of UTF-8 text; a byte that begins none stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& position)
{
    const auto byte = static_cast<unsigned char>(text[position++]);
    const int following = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    // A sequence cut short by the end of the text gives its first byte alone. The position has
    // already moved past that byte, so the caller's loop still advances.
    if (following == 0 || position + following > text.size())
        return byte;
    // The mask keeps the first byte's share of the value. For EF BC 95 two bytes follow, 0x3F >> 2
    // is 0x0F, and the three parts join to U+FF15, the full-width 5.
    char32_t c = byte & (0x3F >> following);
    for (int i = 0; i < following; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[position++]) & 0x3F);
    return c;
}

} // namespace

std::optional<std::string> lengthTextAsTyped(std::string_view text)
{
    std::u32string characters;
    for (std::size_t position = 0; position < text.size();)
        characters += nextCodePoint(text, position);
    std::size_t begin = 0;
    std::size_t end = characters.size();
    while (begin < end && isBlank(characters[begin]))
        ++begin;
    // Text of blanks only stops here at begin and gives an empty string, which counts as
    // Unfinished, not as Refused.
    while (end > begin && isBlank(characters[end - 1]))
        --end;
    std::string typed;
    for (std::size_t i = begin; i < end; ++i) {
        // Allowed characters are all ASCII, so the cast to char loses nothing. One character that
        // fits neither case refuses the whole text, also a blank between digits.
        if (isTypedCharacterAllowed(characters[i]))
            typed += char(characters[i]);
        else if (const std::optional<char> digit = asciiDigit(characters[i]))
            typed += *digit;
        else
            return std::nullopt;
    }
    return typed;
}

bool isTypedCharacterAllowed(char32_t c)
{
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
}

LengthTextState lengthTextState(std::string_view text)
{
    const std::optional<std::string> typed = lengthTextAsTyped(text);
    if (!typed)
        return LengthTextState::Refused;
    return parseInteger(*typed) ? LengthTextState::Number : LengthTextState::Unfinished;
}

int lengthFromText(std::string_view text, int previous)
{
    const std::optional<std::string> typed = lengthTextAsTyped(text);
    const std::optional<std::int64_t> parsed = typed ? parseInteger(*typed) : std::nullopt;
    if (!parsed)
        return previous;
    return int(std::clamp<std::int64_t>(*parsed, combination::kMinLength, combination::kMaxLength));
}

int steppedLength(int length, int steps)
{
    // The sum is taken in 64 bits, so a large step cannot overflow int before the limits are
    // applied.
    return int(std::clamp<std::int64_t>(std::int64_t{length} + steps, combination::kMinLength,
                                        combination::kMaxLength));
}

std::string lengthText(int length)
{
    return std::to_string(length);
}

} // namespace windowrules

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace windowrules {

// The length box's rules, the same in every window: its text is UTF-8 here.

// Typing accepts digits, "+" and "-" only; pasting may still insert anything.
bool isTypedCharacterAllowed(char32_t c);

// A pasted text as it would have been typed: the blanks and line breaks
// around it dropped, the decimal digits of other scripts (full-width, Arabic-Indic,
// Devanagari, ...) as 0-9; nothing when it holds anything else.
std::optional<std::string> lengthTextAsTyped(std::string_view text);

enum class LengthTextState {
    // A character that typing would not accept, beyond blanks around the
    // text and the digits of other scripts.
    Refused,
    // Only allowed characters, but no number yet: "", "+", "-".
    Unfinished,
    // An optional sign and digits.
    Number,
};
LengthTextState lengthTextState(std::string_view text);

// The length the text stands for: a number above or below the limits reads as
// the nearest limit; text that is no number keeps the previous length.
int lengthFromText(std::string_view text, int previous);

// An arrow or the Up and Down keys: steps of 1 that stop at the limits.
int steppedLength(int length, int steps);

// The text the box shows for a length, also when it is left.
std::string lengthText(int length);

} // namespace windowrules

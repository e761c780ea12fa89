#pragma once

#include <optional>
#include <string>

namespace cli {

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();
// How many columns the terminal of standard error has; nothing when it is no
// terminal or does not say. Read again after the terminal was resized.
std::optional<int> standardErrorColumns();
// Writes UTF-8 text to standard error as it is, without buffering.
void writeStandardError(const std::string& text);
// Lets a closed pipe show up as a write error instead of ending the process.
void prepareStandardStreams();

} // namespace cli

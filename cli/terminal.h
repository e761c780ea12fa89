#pragma once

#include <optional>
#include <string>

namespace cli {

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();
// How many columns the terminal of standard error has; nothing when it is no
// terminal or does not say. Read again after the terminal was resized.
std::optional<int> standardErrorColumns();
// Writes UTF-8 text to standard error as it is, without buffering: whole, to
// a console as the characters it holds.
void writeStandardError(const std::string& text);
// Writes UTF-8 text to standard output (a report: --help, --stats, …), lines
// ending as the platform's text files end them; the system's reason when
// standard output did not take it all.
std::optional<std::string> writeStandardOutput(const std::string& text);
// Lets a closed pipe show up as a write error instead of ending the process.
void prepareStandardStreams();

} // namespace cli

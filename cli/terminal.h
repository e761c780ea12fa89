#pragma once

#include <string>

namespace cli {

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();
// Writes UTF-8 text to standard error as it is, without buffering.
void writeStandardError(const std::string& text);
// Lets a closed pipe show up as a write error instead of ending the process.
void prepareStandardStreams();

} // namespace cli

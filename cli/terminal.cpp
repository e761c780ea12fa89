/*
 * Writes text to standard error and flushes it at once.
 */
#include "terminal.h"

#include <cstdio>

namespace cli {

void writeStandardError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace cli

#include "terminal.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli {

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

void prepareStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace cli

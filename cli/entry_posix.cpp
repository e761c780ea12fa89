#include "program.h"

#include "platform/standardstreams.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A run without standard output or standard error would say nothing of how
// it ended, or write its lines nowhere and call that done: it is refused
// before anything is written.
int refuseClosedStreams(const platform::ClosedStandardStreams& closed)
{
    const std::string text = std::string("kombinace-cli: ") + (closed.output ? "standardní výstup" : "standardní chybový výstup")
        + ": " + std::strerror(EBADF) + ". Nic se nezapsalo.\n";
    if (!closed.error)
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const platform::ClosedStandardStreams closed = platform::openClosedStandardStreams();
    // The system's reasons (strerror) in the user's language and characters;
    // numbers stay in the C locale, and names are read as the bytes they are.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    if (closed.output || closed.error)
        return refuseClosedStreams(closed);
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return cli::runProgram(arguments);
}

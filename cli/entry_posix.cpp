#include "program.h"

#include "platform/standardstreams.h"

#include <clocale>

int main(int argc, char** argv)
{
    platform::openClosedStandardStreams();
    // The system's reasons (strerror) in the user's language and characters;
    // numbers stay in the C locale, and names are read as the bytes they are.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return cli::runProgram(arguments);
}

#include "program.h"

// The arguments as UTF-16, so that every name reaches the program as typed.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return cli::runProgram(arguments);
}

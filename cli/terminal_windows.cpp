#include "terminal.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace cli {

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool standardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

std::optional<int> standardErrorColumns()
{
    // A console has no resize signal; asking is cheap enough for every line.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::optional<int>(columns) : std::nullopt;
}

void prepareStandardStreams()
{
    // The console shows UTF-8 as it is; standard error passes its bytes unchanged.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace cli

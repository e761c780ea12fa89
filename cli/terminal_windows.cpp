#include "terminal.h"

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace cli {

namespace {

// A console, not the NUL device or another character device, which the C
// runtime's _isatty takes for one.
bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

std::string systemReason(DWORD error)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

// Writes the text whole: to a console as UTF-16 characters in one call (the C
// runtime would hand it over a byte at a time, and the console would show each
// byte of a Czech letter as a character of its own), elsewhere as its UTF-8 bytes.
std::optional<std::string> writeWhole(HANDLE handle, const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    if (isConsole(handle)) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        std::wstring wide(std::size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr))
            return systemReason(GetLastError());
        return std::nullopt;
    }
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, DWORD(text.size() - done), &written, nullptr))
            return systemReason(GetLastError());
        if (written == 0)
            return systemReason(ERROR_WRITE_FAULT);
        done += written;
    }
    return std::nullopt;
}

} // namespace

void writeStandardError(const std::string& text)
{
    writeWhole(GetStdHandle(STD_ERROR_HANDLE), text);
}

std::optional<std::string> writeStandardOutput(const std::string& text)
{
    // A text file of Windows ends its lines in CR LF.
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return writeWhole(GetStdHandle(STD_OUTPUT_HANDLE), lines);
}

bool standardErrorIsTerminal()
{
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

bool standardOutputIsTerminal()
{
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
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

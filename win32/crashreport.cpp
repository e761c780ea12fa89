/*
 * Installs two last-resort handlers, one for structured exceptions and one for std::terminate.
 * Each formats a line into a stack buffer, writes it to standard error first and then shows it in
 * a box, so the line is out before the box waits for the user.
 */
#include "crashreport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace {

// The box comes from a crashed program: it needs no window of the program's and no state of its own.
void showCrashBox(const char* text)
{
    wchar_t wideText[600] = {};
    // The length -1 converts the terminating zero too; a result of 0 means failure, and no box
    // appears.
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wideText, int(std::size(wideText))) == 0)
        return;
    MessageBoxW(nullptr, wideText, L"kombinace", MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void writeToStandardError(const char* text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(error, text, DWORD(std::strlen(text)), &written, nullptr);
}

LONG WINAPI reportException(EXCEPTION_POINTERS* exception)
{
    char line[160];
    std::snprintf(line, sizeof line, "kombinace: neošetřená výjimka 0x%08lX na adrese %p\n",
                  static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                  exception->ExceptionRecord->ExceptionAddress);
    writeToStandardError(line);
    showCrashBox(line);
    // Ends the process without the system's own error box.
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void reportTermination()
{
    // Stays in place when terminate was called without an exception or the exception is not a
    // std::exception.
    const char* what = "neznámá";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    char line[512];
    std::snprintf(line, sizeof line, "kombinace: neošetřená výjimka C++: %s\n", what);
    writeToStandardError(line);
    showCrashBox(line);
    // Ends at once with code 3, running no destructors or atexit handlers.
    std::_Exit(3);
}

} // namespace

void reportUnhandledExceptions()
{
    SetUnhandledExceptionFilter(reportException);
    std::set_terminate(reportTermination);
}

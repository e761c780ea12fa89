#include "interruption.h"
#include "interruptionstate.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

namespace {

// The numbers the C runtime gives these events' signals; the console's
// closing and the session's end count as a hang-up.
constexpr int kInterrupt = 2;
constexpr int kBreak = 21;
constexpr int kHangUp = 1;
// Windows ends the process when the handler of a closing event returns, and
// at the latest after five seconds.
constexpr DWORD kClosingWaitMs = 4500;

HANDLE g_runEnded = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    int signal = kHangUp;
    if (event == CTRL_C_EVENT)
        signal = kInterrupt;
    else if (event == CTRL_BREAK_EVENT)
        signal = kBreak;
    int none = 0;
    if (!stopRequestState().compare_exchange_strong(none, signal)) {
        // Asked twice: the program ends now, with the status a POSIX shell
        // would give it (the system's own handler would say 0 under Wine).
        std::size_t length = 0;
        const char* note = atOnceNote(length);
        DWORD written = 0;
        if (length != 0)
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, DWORD(length), &written, nullptr);
        ExitProcess(UINT(exitStatusForSignal(signal)));
    }
    if (signal == kHangUp && g_runEnded)
        WaitForSingleObject(g_runEnded, kClosingWaitMs);
    return TRUE;
}

} // namespace

InterruptionGuard::InterruptionGuard(const std::string& atOnce)
{
    stopRequestState().store(0);
    setAtOnceNote(atOnce);
    g_runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptionGuard::~InterruptionGuard()
{
    if (g_runEnded)
        SetEvent(g_runEnded);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

} // namespace platform

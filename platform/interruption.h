#pragma once

#include <atomic>
#include <string>

namespace platform {

// While it lives, SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break
// and the closing of the console or the session) do not end the program but
// ask the run to stop after its current block; a second request ends the
// program at once. A reader that closes its pipe, and a file that reaches the
// process's size limit, become write errors instead of ending the program. One guard at a time.
class InterruptionGuard {
public:
    // `atOnce` is the line written to standard error when a second request
    // ends the program at once (at most 511 bytes; none when empty).
    explicit InterruptionGuard(const std::string& atOnce = std::string());
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;

    // The number of the signal that asked to stop, 0 while none has.
    const std::atomic<int>& request() const;
    // Asks the run to stop as a signal would, for a reason of the program's
    // own (kStopAskedByUser); a request already made stays.
    void requestStop(int reason);
};

// The user chose to stop the run; no signal was involved.
constexpr int kStopAskedByUser = -1;

// The exit status of a program ended by a stop request, as shells report it.
constexpr int exitStatusForSignal(int signal)
{
    return 128 + signal;
}

} // namespace platform

#include "interruption.h"
#include "interruptionstate.h"

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct sigaction g_previous[3];
struct sigaction g_previousPipe;
struct sigaction g_previousFileSize;

void onStopSignal(int signal)
{
    int none = 0;
    if (!stopRequestState().compare_exchange_strong(none, signal)) {
        // Asked twice: end now, as the signal would have without us.
        std::size_t length = 0;
        const char* note = atOnceNote(length);
        if (length != 0)
            (void)!::write(STDERR_FILENO, note, length);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

InterruptionGuard::InterruptionGuard(const std::string& atOnce)
{
    stopRequestState().store(0);
    setAtOnceNote(atOnce);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < 3; ++k)
        sigaction(kStopSignals[k], &action, &g_previous[k]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
    // A file that reaches the size limit (ulimit -f) is a failed write, not the end of the program.
    sigaction(SIGXFSZ, &ignore, &g_previousFileSize);
}

InterruptionGuard::~InterruptionGuard()
{
    for (int k = 0; k < 3; ++k)
        sigaction(kStopSignals[k], &g_previous[k], nullptr);
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    sigaction(SIGXFSZ, &g_previousFileSize, nullptr);
}

} // namespace platform

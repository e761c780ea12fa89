#include "interruption.h"
#include "interruptionstate.h"

// What InterruptionGuard does the same way on every platform; installing the
// handlers is in interruption_posix.cpp and interruption_windows.cpp.
namespace platform {

namespace {

// Constant-initialised, so that a signal handler may touch it at any time.
static_assert(std::atomic<int>::is_always_lock_free);
constinit std::atomic<int> g_stopRequest{0};
constinit char g_atOnceNote[512] = {};
constinit std::size_t g_atOnceNoteLength = 0;

} // namespace

std::atomic<int>& stopRequestState()
{
    return g_stopRequest;
}

void setAtOnceNote(const std::string& note)
{
    g_atOnceNoteLength = note.copy(g_atOnceNote, sizeof g_atOnceNote - 1);
}

const char* atOnceNote(std::size_t& length)
{
    length = g_atOnceNoteLength;
    return g_atOnceNote;
}

const std::atomic<int>& InterruptionGuard::request() const
{
    return stopRequestState();
}

void InterruptionGuard::requestStop(int reason)
{
    int none = 0;
    stopRequestState().compare_exchange_strong(none, reason);
}

} // namespace platform

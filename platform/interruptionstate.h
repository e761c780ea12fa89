#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace platform {

// The stop request that InterruptionGuard shows, set by the platform's
// signal or console handler.
std::atomic<int>& stopRequestState();

// The line for a second request, kept where a signal handler can read it
// without allocating: setAtOnceNote copies it in, atOnceNote gives it back
// with its length (0 for none).
void setAtOnceNote(const std::string& note);
const char* atOnceNote(std::size_t& length);

} // namespace platform

#pragma once

#include <atomic>

namespace platform {

// The stop request that InterruptionGuard shows, set by the platform's
// signal or console handler.
std::atomic<int>& stopRequestState();

} // namespace platform

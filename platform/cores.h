#pragma once

namespace platform {

// How many processors this process may run on: those of its affinity mask
// (taskset, start /affinity), at least one.
int usableCores();

} // namespace platform

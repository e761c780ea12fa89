#pragma once

#include <cstdint>

namespace windowrules {

// A progress bar holds int values; counts of 2^31 and more are shifted down
// by the same power of two for its maximum and position.
int progressShift(std::int64_t total);

} // namespace windowrules

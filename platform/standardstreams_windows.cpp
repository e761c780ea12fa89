#include "standardstreams.h"

namespace platform {

void openClosedStandardStreams()
{
    // Windows hands out no handle in place of a missing standard handle: a
    // file opened later never becomes one.
}

} // namespace platform

#include "standardstreams.h"

namespace platform {

ClosedStandardStreams openClosedStandardStreams()
{
    // Windows hands out no handle in place of a missing standard handle: a
    // file opened later never becomes one.
    return {};
}

} // namespace platform

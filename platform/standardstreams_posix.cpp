/*
 * Fills gaps among descriptors 0 to 2 with the null device, going upwards so that the lower
 * numbers are already taken and open() returns the one wanted.
 */
#include "standardstreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

ClosedStandardStreams openClosedStandardStreams()
{
    ClosedStandardStreams closed;
    bool* const wasClosed[] = {&closed.input, &closed.output, &closed.error};
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        // Only EBADF means closed; another failure leaves the stream alone.
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        *wasClosed[stream] = true;
        // The lowest free number is the one just found closed.
        const int opened = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != stream)
            ::close(opened);
    }
    return closed;
}

} // namespace platform

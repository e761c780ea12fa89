#pragma once

namespace platform {

// Which of the standard streams the process was started without.
struct ClosedStandardStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens each of the standard streams that the process was started without
// on the null device, so that no file the program opens later takes its
// number and receives what is meant for the stream, and says which they
// were. Call it first thing.
ClosedStandardStreams openClosedStandardStreams();

} // namespace platform

#pragma once

namespace platform {

// Opens each of the standard streams that the process was started without
// on the null device, so that no file the program opens later takes its
// number and receives what is meant for the stream. Call it first thing.
void openClosedStandardStreams();

} // namespace platform

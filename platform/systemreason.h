#pragma once

#include <string>

namespace platform {

// The operating system's sentence for an error, as the messages quote it.
#ifdef _WIN32
std::string systemReason(unsigned long error); // GetLastError's DWORD
#else
std::string systemReason(int error); // an errno
#endif

} // namespace platform

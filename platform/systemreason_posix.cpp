/*
 * Looks up the C library's text for an errno value.
 */
#include "systemreason.h"

#include <cstring>

namespace platform {

std::string systemReason(int error)
{
    return std::strerror(error);
}

} // namespace platform

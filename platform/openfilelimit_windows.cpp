#include "openfilelimit.h"

namespace platform {

std::optional<std::uint64_t> allowOpenFiles(std::uint64_t)
{
    // Windows holds as many handles as memory allows.
    return std::nullopt;
}

} // namespace platform

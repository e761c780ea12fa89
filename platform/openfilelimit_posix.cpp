#include "openfilelimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace platform {

std::optional<std::uint64_t> allowOpenFiles(std::uint64_t count)
{
    // The standard streams, a folder being read and a file being looked at.
    constexpr rlim_t kBeside = 8;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    if (limit.rlim_cur < count + kBeside) {
        const rlim_t wanted = rlim_t(count + kBeside);
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > kBeside ? std::uint64_t(limit.rlim_cur - kBeside) : 0;
}

} // namespace platform

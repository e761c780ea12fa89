/*
 * Supplies the POSIX side of the PATH search and reads the program's own location from /proc.
 */
#include "programlocation.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace platform {

namespace programlocation {

bool isExecutableFile(const std::filesystem::path& path)
{
    // With the error code, a missing file gives false instead of an exception. Directories also
    // pass X_OK, hence the regular file test.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

std::string pathVariable()
{
    const char* value = std::getenv("PATH");
    return value ? value : "";
}

char pathListSeparator()
{
    return ':';
}

} // namespace programlocation

std::filesystem::path ownExecutable()
{
    std::error_code error;
    std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable link, the result is an empty path.
    return error ? std::filesystem::path() : own;
}

std::string cliFileName()
{
    return "kombinace-cli";
}

} // namespace platform

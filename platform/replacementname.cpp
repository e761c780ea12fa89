#include "replacementname.h"

#include <system_error>

namespace platform {

std::filesystem::path fileReachedBy(const std::filesystem::path& name)
{
    std::error_code error;
    if (std::filesystem::is_symlink(name, error)) {
        const std::filesystem::path reached = std::filesystem::weakly_canonical(name, error);
        if (!error)
            return reached;
    }
    return name;
}

std::filesystem::path replacementPath(const std::filesystem::path& name)
{
    const std::filesystem::path file = fileReachedBy(name);
    std::filesystem::path replacement(".");
    replacement += file.filename();
    replacement += ".kombinace";
    return file.parent_path() / replacement;
}

} // namespace platform

/*
 * Refuses an output before it is written when the free space, plus the size of the regular file it
 * would replace, falls short of the bytes needed. If either amount cannot be learned, the check
 * passes silently and leaves the outcome to the writing itself.
 */
#include "spacecheck.h"
#include "outputerror.h"

#include <string>
#include <system_error>

namespace combination {

std::optional<std::uintmax_t> systemFreeSpace(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::space_info info = std::filesystem::space(folder, error);
    // The standard library reports a value it cannot determine as -1 converted to unsigned.
    if (error || info.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return info.available;
}

void checkSpaceFor(const std::filesystem::path& path, std::int64_t bytes, const FreeSpaceQuery& freeSpace)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    std::uintmax_t replaced = 0;
    if (status.type() == std::filesystem::file_type::regular) {
        // Emptying the existing file gives its bytes back, so 100 free and 50 replaced are enough
        // for 150.
        replaced = std::filesystem::file_size(path, error);
        if (error)
            return;
    } else if (status.type() != std::filesystem::file_type::not_found) {
        // Devices, pipes and paths whose status cannot be read are not measured.
        return;
    }

    std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent part; it lies in the current folder.
    if (folder.empty())
        folder = ".";
    const std::optional<std::uintmax_t> available = freeSpace(folder);
    if (!available)
        return;
    const auto needed = static_cast<std::uintmax_t>(bytes);
    if (*available + replaced >= needed)
        return;
    throw OutputError(OutputError::Kind::DiskFull, path,
                      "Nedostatek místa: soubor bude mít " + std::to_string(needed) + " B, volných je jen "
                          + std::to_string(*available + replaced) + " B.");
}

} // namespace combination

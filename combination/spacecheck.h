#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace combination {

// Bytes free for the user in a folder, or nothing when the system cannot tell.
using FreeSpaceQuery = std::function<std::optional<std::uintmax_t>(const std::filesystem::path& folder)>;

std::optional<std::uintmax_t> systemFreeSpace(const std::filesystem::path& folder);

// Throws OutputError (Disk Full) when a file of `bytes` cannot fit at `path`,
// counting the space of the regular file it would replace. Devices, pipes and
// folders the system cannot measure are not checked.
void checkSpaceFor(const std::filesystem::path& path, std::int64_t bytes, const FreeSpaceQuery& freeSpace);

} // namespace combination

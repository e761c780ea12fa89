#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Lets the process hold `count` files open beside its standard streams, as far
// as the system allows; returns how many it may hold (nothing: as many as
// memory allows).
std::optional<std::uint64_t> allowOpenFiles(std::uint64_t count);

} // namespace platform

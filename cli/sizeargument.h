#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// "10M" and the like: bytes, or K, M, G for KiB, MiB, GiB; nothing when the
// text is no such size.
std::optional<std::uint64_t> parseSize(const std::string& text);

} // namespace cli

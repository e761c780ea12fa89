#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// "10M" and the like, as split(1) reads sizes: bytes, or K (KiB), M (MiB), G
// (GiB), T (TiB) for powers of 1024 and KB, MB, GB, TB for powers of 1000;
// nothing when the text is no such size.
std::optional<std::uint64_t> parseSize(const std::string& text);

} // namespace cli

#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A path as UTF-8 text (on POSIX its bytes as they are).
std::string utf8Path(const std::filesystem::path& path);

// The path that UTF-8 text names (on POSIX its bytes as they are).
std::filesystem::path pathFromUtf8(const std::string& text);

} // namespace platform

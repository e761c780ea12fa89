#pragma once

// Windows only: the form of a path that reaches the file system however long it is.
#include <filesystem>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

// Paths of MAX_PATH characters and more reach the file system only with the \\?\ prefix,
// which in turn takes an absolute path with backslashes and no . or .. parts.
inline std::wstring extendedLengthPath(const std::filesystem::path& path)
{
    std::wstring text = path.native();
    if (text.size() < MAX_PATH - 12 || text.rfind(LR"(\\?\)", 0) == 0)
        return text;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return text;
    text = absolute.lexically_normal().make_preferred().native();
    if (text.rfind(LR"(\\)", 0) == 0)
        return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\)" + text;
}

} // namespace platform

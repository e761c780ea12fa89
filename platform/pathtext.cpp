/*
 * Converts a path to UTF-8 bytes held in a plain std::string.
 */
#include "pathtext.h"

namespace platform {

std::string utf8Path(const std::filesystem::path& path)
{
    // u8string() does the encoding; the cast below only changes the character type.
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace platform

/*
 * Builds a path from UTF-8 text, whatever the system's code page is.
 */
#include "pathtext.h"

namespace platform {

std::filesystem::path pathFromUtf8(const std::string& text)
{
    // A plain char string would be read in the system's code page; char8_t marks it as UTF-8.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

} // namespace platform

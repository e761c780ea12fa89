#include "pathtext.h"

namespace platform {

std::filesystem::path pathFromUtf8(const std::string& text)
{
    // A name need not be UTF-8 here: its bytes are the name.
    return std::filesystem::path(text);
}

} // namespace platform

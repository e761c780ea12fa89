/*
 * Keeps the short message chosen by kind as the exception's text, with the path and the detailed
 * reason stored beside it.
 */
#include "outputerror.h"

#include <utility>

namespace combination {

const char* messageFor(OutputError::Kind kind)
{
    return kind == OutputError::Kind::AccessDenied ? "Access denied" : "Disk Full";
}

OutputError::OutputError(Kind kind, std::filesystem::path path, std::string reason, bool brokenPipe)
    : std::runtime_error(messageFor(kind))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_brokenPipe(brokenPipe)
{
}

std::string OutputError::pathText() const
{
    // In C++20 u8string holds char8_t, so its bytes are copied unchanged into an ordinary string.
    const std::u8string text = m_path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace combination

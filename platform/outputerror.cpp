#include "outputerror.h"

#include "quotedname.h"

#include <utility>

namespace platform {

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
    return quotedPath(m_path);
}

} // namespace platform

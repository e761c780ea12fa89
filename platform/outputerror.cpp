/*
 * Stores the facts of a failed output in an exception: a system reason leaves the finding at
 * SystemRefused, while a finding leaves the system reason empty.
 */
#include "outputerror.h"

#include "quotedname.h"

#include <utility>

namespace platform {

namespace {

// For a developer's log; people read the texts made from the facts.
std::string diagnosticText(OutputError::Kind kind, const std::filesystem::path& path)
{
    return (kind == OutputError::Kind::AccessDenied ? "output refused: " : "output full: ") + path.string();
}

} // namespace

// The base is initialised before the members, so diagnosticText still sees the path that m_path
// then moves from.
OutputError::OutputError(Kind kind, std::filesystem::path path, std::string systemReason, bool brokenPipe)
    : std::runtime_error(diagnosticText(kind, path))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_systemReason(std::move(systemReason))
    , m_brokenPipe(brokenPipe)
{
}

// For findings without sizes: asked and allowed stay 0.
OutputError::OutputError(Kind kind, std::filesystem::path path, Finding finding)
    : OutputError(kind, std::move(path), finding, Space{})
{
}

OutputError::OutputError(Kind kind, std::filesystem::path path, Finding finding, Space space)
    : std::runtime_error(diagnosticText(kind, path))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_finding(finding)
    , m_space(space)
{
}

std::string OutputError::pathText() const
{
    return quotedPath(m_path);
}

} // namespace platform

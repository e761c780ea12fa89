#include "replacement.h"

#include "outputerror.h"

#include <utility>

// The order of a replacement, the same on every system; the steps are in
// replacement_posix.cpp and replacement_windows.cpp.
namespace platform {

Replacement::Replacement(Handle old, std::filesystem::path written, std::filesystem::path target) noexcept
    : m_old(old)
    , m_written(std::move(written))
    , m_target(std::move(target))
{
}

// A moved-from replacement has no new file waiting: its name is taken along.
Replacement::Replacement(Replacement&& other) noexcept
    : m_old(std::move(other.m_old))
    , m_written(std::exchange(other.m_written, {}))
    , m_target(std::move(other.m_target))
{
}

Replacement& Replacement::operator=(Replacement&& other) noexcept
{
    if (this != &other) {
        releaseOld();
        m_old = std::move(other.m_old);
        m_written = std::exchange(other.m_written, {});
        m_target = std::move(other.m_target);
    }
    return *this;
}

Replacement::~Replacement()
{
    releaseOld();
}

void Replacement::commit(Handle handle, const std::filesystem::path& name, const std::function<bool()>& tryAgain)
{
    if (!pending())
        return;
    // A wait for another program to let go of the old file comes first, so
    // that what the name reaches is looked at just before the step.
    while (m_old.held() && !oldMayGo()) {
        if (!tryAgain || !tryAgain())
            throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::OpenInAnotherProgram);
    }
    // Only the old file that this run holds is replaced, by the file it wrote.
    if (!targetStillHeld())
        throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::NameTakenByAnotherFile);
    if (!stillNamed(m_written, handle))
        throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::ChangedByAnotherProgram);
    if (m_old.held() && exchange(name)) {
        // What came back is another program's file, put under the name since
        // the check: it goes back, and the old file with it.
        if (!stillNamed(m_written, m_old.get())) {
            exchange(name);
            throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::NameTakenByAnotherFile);
        }
        removeOldUnderWrittenName();
    } else {
        moveOver(name);
    }
    m_written.clear();
    releaseOld();
    // A power cut after this must not bring the old name back.
    syncFolderOfTarget(name);
}

void Replacement::releaseOld() noexcept
{
    if (m_old.held())
        close(m_old.release());
}

} // namespace platform

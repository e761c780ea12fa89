#include "replacement.h"

#include "longpath.h"
#include "outputerror.h"
#include "systemreason.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

// The share modes keep every other program from moving or removing either
// file while this run holds it; nothing can have changed under the names.
bool Replacement::targetStillHeld() const
{
    return true;
}

bool Replacement::stillNamed(const std::filesystem::path&, Handle)
{
    return true;
}

void Replacement::moveOver(const std::filesystem::path& name)
{
    // Windows replaces no file that a handle holds open: the old one is let go first.
    releaseOld();
    if (!MoveFileExW(extendedLengthPath(m_written).c_str(), extendedLengthPath(m_target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw OutputError(OutputError::Kind::AccessDenied, name, systemReason(GetLastError()));
}

void Replacement::settle(const std::filesystem::path&) const
{
    // MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
}

void Replacement::close(Handle handle) noexcept
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace platform

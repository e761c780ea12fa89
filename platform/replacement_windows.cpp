#include "replacement.h"

#include "longpath.h"
#include "outputerror.h"
#include "replacementname.h"
#include "systemreason.h"
#include "windowsfile.h"

namespace platform {

Replacement::Handle Replacement::create(const std::filesystem::path& name, std::filesystem::path& written)
{
    // Shared for deletion, so that it can take the old file's name while it is held.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        written = replacementPath(name, uniqueReplacementPart());
        const HANDLE handle = CreateFileW(extendedLengthPath(written).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return reinterpret_cast<Handle>(handle);
    }
    return kNoHandle;
}

namespace {

// Whether the name reaches the very file that `held` holds (the same index on the same volume).
bool nameReaches(const std::filesystem::path& name, HANDLE held)
{
    const HANDLE look = CreateFileW(extendedLengthPath(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (look == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION named {};
    BY_HANDLE_FILE_INFORMATION opened {};
    const bool same = GetFileInformationByHandle(look, &named) && GetFileInformationByHandle(held, &opened)
        && sameFile(named, opened);
    CloseHandle(look);
    return same;
}

} // namespace

// The old file is held sharing its removal, so that the user may still move
// or remove it during the run: the name must still reach it, or it has not
// come back where it had gone. The new file shares removal too, and is looked
// at by its name only (its handle is let go before the last step).
bool Replacement::targetStillHeld() const
{
    if (m_old.held())
        return nameReaches(m_target, toHandle(m_old.get()));
    return GetFileAttributesW(extendedLengthPath(m_target).c_str()) == INVALID_FILE_ATTRIBUTES
        && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

bool Replacement::oldMayGo() const
{
    // A look with the right to remove it, sharing every way: it fails where
    // another program holds the file and does not share its removal (the C
    // runtime's fopen, most editors), which ReplaceFileW would fail on too.
    const HANDLE look = CreateFileW(extendedLengthPath(m_target).c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (look == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_SHARING_VIOLATION;
    CloseHandle(look);
    return true;
}

bool Replacement::stillNamed(const std::filesystem::path& path, Handle handle)
{
    return handle == kNoHandle || nameReaches(path, toHandle(handle));
}

namespace {

// ReplaceFileW takes whole paths only.
std::wstring wholePath(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return extendedLengthPath(error ? path : absolute);
}

} // namespace

void Replacement::moveOver(const std::filesystem::path& name)
{
    // Windows replaces no file that a handle holds open: the old one is let go
    // first, and the new one is closed by its OutputFile.
    const bool replacing = m_old.held();
    releaseOld();
    const std::wstring written = wholePath(m_written);
    const std::wstring target = wholePath(m_target);
    // ReplaceFileW gives the new file the old one's ACL, attributes, named
    // streams and short name, so that the file keeps what it was.
    if (replacing && ReplaceFileW(target.c_str(), written.c_str(), nullptr, 0, nullptr, nullptr))
        return;
    const DWORD error = replacing ? GetLastError() : ERROR_SUCCESS;
    // Another program opened the old file since it was looked at: it stays, and so does the new one.
    if (replacing && (error == ERROR_SHARING_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED)
        && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw OutputError(OutputError::Kind::AccessDenied, name, OutputError::Finding::OpenInAnotherProgram);
    // Without a backup name, a replacement that could not be renamed leaves
    // no old file behind: the name is free, and the new file takes it.
    if (replacing && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw OutputError(OutputError::Kind::AccessDenied, name, systemReason(error));
    if (!MoveFileExW(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw OutputError(OutputError::Kind::AccessDenied, name, systemReason(error ? error : GetLastError()));
}

bool Replacement::exchange(const std::filesystem::path&)
{
    // Windows swaps no two names in one step; ReplaceFileW is the last step.
    return false;
}

void Replacement::removeOldUnderWrittenName() noexcept
{
}

void Replacement::syncFolderOfTarget(const std::filesystem::path&) const
{
    // MOVEFILE_WRITE_THROUGH returns once the move is on the disk; after
    // ReplaceFileW, the file held again is flushed, and its name with it.
}

void Replacement::close(Handle handle) noexcept
{
    CloseHandle(toHandle(handle));
}

} // namespace platform

#include "outputfile.h"
#include "devicename.h"
#include "fileowner_windows.h"
#include "longpath.h"
#include "outputerror.h"
#include "replacementname.h"
#include "systemreason.h"
#include "windowsfile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The lock of a run beside the share modes: a byte far past any output, which
// holds where share modes cannot, on standard output that the shell opened.
// A writer takes it exclusively, a reader shared; it ends with the handle.
constexpr DWORD kLockOffsetHigh = 0x40000000;

bool lockFor(HANDLE handle, OutputFile::Mode mode)
{
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return true;
    OVERLAPPED at {};
    at.OffsetHigh = kLockOffsetHigh;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == OutputFile::Mode::Read ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
    return LockFileEx(handle, flags, 0, 1, 0, &at) || GetLastError() != ERROR_LOCK_VIOLATION;
}


void unlock(HANDLE handle)
{
    OVERLAPPED at {};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &at);
}

// Why a file could not be opened. A lock that another handle holds is
// another run's (a writer, or for a writer a check); so are share modes that
// keep this open out where that handle also holds the lock. Other share
// modes that keep a writer out are another program's, which holds the file
// so that it cannot be replaced or written; a check is told that it is
// being written.
OutputError refusedOpen(const std::filesystem::path& path, OutputFile::Mode mode, DWORD error)
{
    const bool reader = mode == OutputFile::Mode::Read;
    if (error == ERROR_SHARING_VIOLATION && !reader) {
        const HANDLE probe = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Shared, as a check's: the lock of a run that is taking it now is left to that run.
        const bool anotherRun = probe != INVALID_HANDLE_VALUE && !lockFor(probe, OutputFile::Mode::Read);
        if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
        if (!anotherRun)
            return OutputError(OutputError::Kind::AccessDenied, path, OutputError::Finding::HeldByAnotherProgram);
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return OutputError(OutputError::Kind::AccessDenied, path,
                           reader ? OutputError::Finding::StillBeingWritten : OutputError::Finding::WrittenByAnotherRun);
    return OutputError(OutputError::Kind::AccessDenied, path, systemReason(error));
}

} // namespace

namespace {

// The program's marks on a file it writes are named streams of their own
// (NTFS keeps them with the file; a file system without them keeps no mark):
// a run in place (what it makes), and a replacement (the file it replaces).
constexpr const wchar_t* kInPlaceMark = L"kombinace.inplace";
constexpr const wchar_t* kReplacesMark = L"kombinace.replaces";

std::wstring markStream(const std::filesystem::path& path, const wchar_t* mark)
{
    return extendedLengthPath(path) + L":" + mark;
}

std::optional<std::string> readMark(const std::filesystem::path& path, const wchar_t* mark)
{
    const HANDLE stream = CreateFileW(markStream(path, mark).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        return std::nullopt;
    char text[256];
    DWORD read = 0;
    const bool done = ReadFile(stream, text, sizeof text, &read, nullptr);
    CloseHandle(stream);
    return done ? std::optional(std::string(text, read)) : std::nullopt;
}

// False where the file system keeps no such mark; a failure to put one on the disk is the system's error.
bool writeMark(const std::filesystem::path& path, const wchar_t* mark, const std::string& text, DWORD& error)
{
    error = ERROR_SUCCESS;
    const HANDLE stream = CreateFileW(markStream(path, mark).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool kept = WriteFile(stream, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size()
        && FlushFileBuffers(stream);
    if (!kept)
        error = GetLastError();
    CloseHandle(stream);
    return kept;
}

bool removeMark(const std::filesystem::path& path, const wchar_t* mark)
{
    return DeleteFileW(markStream(path, mark).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The file's identity on its volume.
std::string identityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return std::to_string(information.dwVolumeSerialNumber) + ":"
        + std::to_string((std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

std::string identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    return GetFileInformationByHandle(handle, &information) ? identityOf(information) : std::string();
}

} // namespace

namespace {

// Whether the name is an existing file on a disk (not a folder, not a device).
bool namesDiskFile(const std::wstring& name, const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return !namesADevice(path) && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows refuses to replace read-only, hidden and system files; Wine run by root
// does not, so the attributes are looked at first and the answer is the same.
void refuseProtected(const std::wstring& name, const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    constexpr DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & kProtected))
        throw OutputError(OutputError::Kind::AccessDenied, path, systemReason(ERROR_ACCESS_DENIED));
}

} // namespace

OutputFile OutputFile::open(const std::filesystem::path& path, Mode mode)
{
    const std::wstring name = extendedLengthPath(path);
    if (mode == Mode::Replace)
        refuseProtected(name, path);
    if (mode == Mode::Replace && namesDiskFile(name, path))
        return openReplacement(path);
    // Others may read the file while it is written, but not write, rename or
    // delete it; a check reads only what nobody writes.
    constexpr DWORD kShare = FILE_SHARE_READ;
    constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    if (mode == Mode::Resume || mode == Mode::Read || mode == Mode::Hold) {
        const bool readOnly = mode != Mode::Resume;
        // A file held to be removed is removed through its handle.
        const DWORD access = mode == Mode::Hold ? GENERIC_READ | DELETE : readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const HANDLE handle = CreateFileW(name.c_str(), access, mode == Mode::Hold ? kShare | FILE_SHARE_DELETE : kShare,
                                          nullptr, OPEN_EXISTING, kFlags, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throw refusedOpen(path, mode, GetLastError());
        OutputFile file(reinterpret_cast<Handle>(handle), path, true, false);
        if (!lockFor(handle, mode))
            throw refusedOpen(path, mode, ERROR_LOCK_VIOLATION);
        file.m_position = file.size();
        file.m_writer = !readOnly;
        file.m_unsynced = !readOnly;
        return file;
    }
    bool created = true;
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW, kFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        created = false;
        handle = CreateFileW(name.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
        // A file that another program made meanwhile is replaced, never written over.
        if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK) {
            CloseHandle(handle);
            return openReplacement(path);
        }
    }
    // Two runs that start together on a new name: the one that did not create it is refused.
    if (handle == INVALID_HANDLE_VALUE)
        throw refusedOpen(path, mode, GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_LOCK_VIOLATION : GetLastError());
    // A file that this open created is another run's once its lock is not
    // this one's: closing it leaves it to that run.
    OutputFile file(reinterpret_cast<Handle>(handle), path, true, created);
    if (!lockFor(handle, mode)) {
        file.release();
        throw refusedOpen(path, mode, ERROR_LOCK_VIOLATION);
    }
    file.m_writer = true;
    // Until truncate() the old bytes stay, and a reservation given back ends there.
    file.m_position = file.size();
    return file;
}

namespace {

// Shared for deletion, so that a replacement can take the old file's name while it is held.
constexpr DWORD kReplacementShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr DWORD kReplacementFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

// Holds the old file that a replacement is to take the place of. First a
// look with `access` and the right to remove it, let go at once: whether this
// user may write it, whether it may be removed (`removable`), and whether
// another program holds it so that it cannot be replaced, which is said
// before anything changes. Then it is held to be read, as readers may go on
// reading it, and it may go once its replacement is complete.
HANDLE holdOld(const std::filesystem::path& path, OutputFile::Mode mode, DWORD access, bool& removable)
{
    const std::wstring name = extendedLengthPath(path);
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE look = CreateFileW(name.c_str(), access | DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    removable = look != INVALID_HANDLE_VALUE;
    if (look == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        look = CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (look == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        throw refusedOpen(path, mode, ERROR_SHARING_VIOLATION);
    if (look == INVALID_HANDLE_VALUE)
        return look;
    CloseHandle(look);
    const HANDLE old = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        throw refusedOpen(path, mode, ERROR_SHARING_VIOLATION);
    if (old == INVALID_HANDLE_VALUE)
        return old;
    if (!lockFor(old, OutputFile::Mode::Replace)) {
        CloseHandle(old);
        throw refusedOpen(path, mode, ERROR_LOCK_VIOLATION);
    }
    return old;
}

// Why the old file that `old` holds can only be written in place: what a
// new file of this user's, beside it, could not be.
InPlaceReason reasonToWriteInPlace(HANDLE old, bool removable)
{
    if (!ownedByThisUser(old))
        return InPlaceReason::OwnedByAnotherUser;
    if (!removable)
        return InPlaceReason::FolderNotWritable;
    return InPlaceReason::None;
}

} // namespace

OutputFile OutputFile::openInPlace(const std::filesystem::path& path, Handle held, InPlaceReason why)
{
    // Written through a handle that, as a new file's, lets others only read;
    // the file is the one held, or the run stops before it changes anything.
    BY_HANDLE_FILE_INFORMATION before {};
    GetFileInformationByHandle(toHandle(held), &before);
    CloseHandle(toHandle(held));
    const HANDLE handle = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw refusedOpen(path, Mode::Replace, GetLastError());
    OutputFile file(reinterpret_cast<Handle>(handle), path, true, false);
    BY_HANDLE_FILE_INFORMATION now {};
    if (!GetFileInformationByHandle(handle, &now) || !sameFile(before, now))
        throw OutputError(OutputError::Kind::AccessDenied, path, OutputError::Finding::ChangedByAnotherProgram);
    if (!lockFor(handle, Mode::Replace))
        throw refusedOpen(path, Mode::Replace, ERROR_LOCK_VIOLATION);
    file.m_inPlace = why;
    file.m_writer = true;
    file.m_position = file.size();
    return file;
}

OutputFile OutputFile::openReplacement(const std::filesystem::path& path)
{
    // The old file is held first, so that a run refused for it creates
    // nothing; to be written, for a file that this user may not write is not
    // replaced either, and one written in place is written through it.
    bool removable = false;
    const HANDLE old = holdOld(path, Mode::Replace, GENERIC_READ | GENERIC_WRITE, removable);
    if (old == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return open(path, Mode::Replace);
        throw refusedOpen(path, Mode::Replace, error);
    }
    InPlaceReason inPlace = reasonToWriteInPlace(old, removable);
    std::filesystem::path replacement;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (inPlace == InPlaceReason::None) {
        handle = toHandle(Replacement::create(path, replacement));
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            inPlace = InPlaceReason::FolderNotWritable;
        else if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            CloseHandle(old);
            throw refusedOpen(path, Mode::Replace, error);
        }
    }
    if (inPlace != InPlaceReason::None)
        return openInPlace(path, reinterpret_cast<Handle>(old), inPlace);
    OutputFile file(reinterpret_cast<Handle>(handle), path, true, true);
    file.m_replacement = Replacement(reinterpret_cast<Handle>(old), replacement, fileReachedBy(path));
    if (!lockFor(handle, Mode::Replace)) {
        file.discard();
        throw refusedOpen(path, Mode::Replace, ERROR_LOCK_VIOLATION);
    }
    // The new file takes the old one's attributes (archive, not indexed, …)
    // while it is written; the rest of what the old file is comes with ReplaceFileW.
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileInformationByHandle(old, &information)) {
        if (information.nNumberOfLinks > 1)
            file.m_otherNamesOfReplaced = information.nNumberOfLinks - 1;
        FILE_BASIC_INFO basic {};
        basic.FileAttributes = information.dwFileAttributes ? information.dwFileAttributes : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    DWORD markError = ERROR_SUCCESS;
    file.m_replacesMarked = writeMark(replacement, kReplacesMark, identityOf(old), markError);
    file.m_writer = true;
    file.m_position = 0;
    return file;
}

std::size_t OutputFile::longestNameBeside(const std::filesystem::path&)
{
    return 255;
}

FileFacts OutputFile::factsOf(Handle handle)
{
    FileFacts facts;
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(toHandle(handle)) != FILE_TYPE_DISK || !GetFileInformationByHandle(toHandle(handle), &information))
        return facts;
    facts.regular = !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    facts.links = information.nNumberOfLinks;
    facts.thisUsers = ownedByThisUser(toHandle(handle));
    facts.size = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    facts.identity = identityOf(information);
    return facts;
}

std::optional<FileFacts> OutputFile::factsOfName(const std::filesystem::path& path)
{
    // A link or a junction is looked at, never followed; a look shares every way.
    const HANDLE look = CreateFileW(extendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FileFacts facts = factsOf(reinterpret_cast<Handle>(look));
    CloseHandle(look);
    facts.marksAReplacement = readMark(path, kReplacesMark).has_value();
    return facts;
}

OutputFile::Handle OutputFile::openCandidate(const std::filesystem::path& path, bool& heldElsewhere)
{
    const HANDLE handle = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kReplacementShare,
                                      nullptr, OPEN_EXISTING, kReplacementFlags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    heldElsewhere = handle == INVALID_HANDLE_VALUE
        && (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION);
    return reinterpret_cast<Handle>(handle);
}

OutputFile::Handle OutputFile::holdToResume(const std::filesystem::path& path)
{
    bool removable = false;
    const HANDLE old = holdOld(path, Mode::Resume, GENERIC_READ, removable);
    if (old == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND)
        throw refusedOpen(path, Mode::Resume, GetLastError());
    return reinterpret_cast<Handle>(old);
}

bool OutputFile::lockForRun(Handle handle, Mode mode)
{
    return lockFor(toHandle(handle), mode);
}

std::optional<std::string> OutputFile::replacesMarkOf(const std::filesystem::path& path, Handle)
{
    return readMark(path, kReplacesMark);
}

bool OutputFile::markAsReplacing(const std::filesystem::path& path, Handle, Handle old)
{
    DWORD error = ERROR_SUCCESS;
    return writeMark(path, kReplacesMark, identityOf(toHandle(old)), error);
}

bool OutputFile::removeIfItIs(const std::filesystem::path&, const std::string&)
{
    return false;
}

void OutputFile::giveIdentityAgain(const std::filesystem::path&, const std::filesystem::path&, Handle,
                                   const std::filesystem::path&, Handle)
{
    // ReplaceFileW gives the new file the old one's identity as it takes its place.
}

void OutputFile::startWriting()
{
    m_writer = true;
}

bool OutputFile::hasReplacementBeside(const std::filesystem::path& path)
{
    return !replacementsBeside(path).empty();
}

void OutputFile::beginAt(std::uint64_t offset)
{
    if (m_inPlace == InPlaceReason::None) {
        truncate(offset);
        return;
    }
    // Written over in place: the old bytes past the lines stay until the file is finished.
    LARGE_INTEGER position {};
    position.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(toHandle(m_handle.get()), position, nullptr, FILE_BEGIN))
        throw OutputError(OutputError::Kind::AccessDenied, m_path, systemReason(GetLastError()));
    m_position = offset;
}

void syncFolderOf(const std::filesystem::path&, const std::filesystem::path&)
{
    // MoveFileExW writes through; Windows keeps a folder's names itself.
}

bool OutputFile::isRegularFile() const
{
    if (GetFileType(toHandle(m_handle.get())) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information {};
    return GetFileInformationByHandle(toHandle(m_handle.get()), &information)
        && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint64_t OutputFile::size() const
{
    LARGE_INTEGER size {};
    return GetFileSizeEx(toHandle(m_handle.get()), &size) ? std::uint64_t(size.QuadPart) : 0;
}

bool OutputFile::readsInOrder(Handle handle)
{
    return GetFileType(toHandle(handle)) != FILE_TYPE_DISK;
}

void OutputFile::truncate(std::uint64_t length)
{
    LARGE_INTEGER position {};
    position.QuadPart = LONGLONG(length);
    if (!SetFilePointerEx(toHandle(m_handle.get()), position, nullptr, FILE_BEGIN) || !SetEndOfFile(toHandle(m_handle.get())))
        throw OutputError(OutputError::Kind::AccessDenied, m_path, systemReason(GetLastError()));
    m_position = length;
}

bool OutputFile::reserve(std::uint64_t offset, std::uint64_t bytes)
{
    // An allocation below the file's length would cut it: the old bytes hold their space already.
    if (offset + bytes <= size())
        return true;
    FILE_ALLOCATION_INFO allocation {};
    allocation.AllocationSize.QuadPart = LONGLONG(offset + bytes);
    if (SetFileInformationByHandle(toHandle(m_handle.get()), FileAllocationInfo, &allocation, sizeof allocation)) {
        m_reservedEnd = offset + bytes;
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(error));
    return false;
}

void OutputFile::releaseReservation() noexcept
{
    // An allocation below a file's length cuts it: a file written in place
    // keeps its old bytes past the lines written until it is finished.
    const std::uint64_t end = m_inPlace == InPlaceReason::None || !isOpen() ? m_position : std::max(m_position, size());
    if (isOpen() && m_reservedEnd > end) {
        FILE_ALLOCATION_INFO allocation {};
        allocation.AllocationSize.QuadPart = LONGLONG(end);
        SetFileInformationByHandle(toHandle(m_handle.get()), FileAllocationInfo, &allocation, sizeof allocation);
    }
    m_reservedEnd = 0;
}

std::size_t OutputFile::takesAtOnce() const
{
    return SIZE_MAX;
}

std::size_t OutputFile::writeSome(const char* data, std::size_t size)
{
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(size);
    DWORD written = 0;
    if (!WriteFile(toHandle(m_handle.get()), data, chunk, &written, nullptr)) {
        const DWORD error = GetLastError();
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(error),
                          error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA);
    }
    if (written == 0 && size > 0)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(ERROR_DISK_FULL));
    m_position += written;
    m_unsynced = true;
    return written;
}

void OutputFile::finish()
{
    if (!isOpen())
        return;
    releaseReservation();
    // A pipe or a console has nothing to flush; standard output that is a file has.
    if (!m_writer || GetFileType(toHandle(m_handle.get())) != FILE_TYPE_DISK)
        return;
    // What is left of the old bytes of a file written in place is no part of the output.
    if (m_inPlace != InPlaceReason::None && size() > m_position) {
        LARGE_INTEGER position {};
        position.QuadPart = LONGLONG(m_position);
        if (!SetFilePointerEx(toHandle(m_handle.get()), position, nullptr, FILE_BEGIN) || !SetEndOfFile(toHandle(m_handle.get())))
            throw OutputError(OutputError::Kind::AccessDenied, m_path, systemReason(GetLastError()));
        m_unsynced = true;
    }
    if (!m_unsynced || m_syncLeftToTheSystem)
        return;
    if (!FlushFileBuffers(toHandle(m_handle.get())))
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(GetLastError()));
    m_unsynced = false;
}

void OutputFile::confirmWhole(std::uint64_t expectedSize) const
{
    // The share modes keep every other program from writing, moving or
    // removing the file while it is open; its length is what is left to see.
    if (m_ownsHandle && isRegularFile() && size() != expectedSize)
        throw OutputError(OutputError::Kind::AccessDenied, m_path, OutputError::Finding::ChangedByAnotherProgram);
}

void OutputFile::putInPlace(const std::function<bool()>& tryAgain)
{
    if (!isOpen() || !m_ownsHandle)
        return;
    // A file written in place loses its mark only once the whole output is on the disk (finish).
    if (m_marked) {
        if (!removeMark(m_path, kInPlaceMark))
            throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(GetLastError()));
        m_marked = false;
    }
    if (!m_replacement.pending())
        return;
    // ReplaceFileW moves only a file that no handle holds. A failure leaves
    // the new file where it is, complete, for the command that puts it in place.
    const std::filesystem::path target = m_replacement.target();
    CloseHandle(toHandle(m_handle.release()));
    // The file it takes the place of is no concern of the file once it is
    // there; the mark goes first, as the stream would go along with it.
    if (m_replacesMarked) {
        removeMark(m_replacement.written(), kReplacesMark);
        m_replacesMarked = false;
    }
    m_replacement.commit(kNoHandle, m_path, tryAgain);
    // ReplaceFileW keeps the old file's named streams that the new one lacks:
    // a mark that an earlier run left on the old file is no mark of the output.
    removeMark(target, kInPlaceMark);
    removeMark(target, kReplacesMark);
    // Held again until the run ends, as every file it wrote; flushing it puts
    // its new name on the disk with it.
    const HANDLE handle = CreateFileW(extendedLengthPath(target).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    if (!lockFor(handle, Mode::Replace)) {
        CloseHandle(handle);
        return;
    }
    FlushFileBuffers(handle);
    m_handle = HeldHandle(reinterpret_cast<Handle>(handle));
}

void OutputFile::unlockStream(Handle handle) noexcept
{
    unlock(toHandle(handle));
}

std::optional<std::string> OutputFile::closeHandle(Handle handle) noexcept
{
    if (!CloseHandle(toHandle(handle)))
        return systemReason(GetLastError());
    return std::nullopt;
}

namespace {

// The file that `name` reaches, opened with the right to remove it and as
// little else as a look at it needs; shared every way, so that it opens
// beside every other handle that shares deletion.
HANDLE openToRemove(const std::filesystem::path& name)
{
    return CreateFileW(extendedLengthPath(name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Marks the file that `handle` holds (with the right to remove it) to go as its last handle closes.
void markForRemoval(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

void OutputFile::removeMade(bool onlyWhenEmpty) noexcept
{
    // A file is removed through a handle: marked, it goes as the last handle
    // closes, and only the file marked goes. The handle that wrote it has no
    // right to remove it (with one, every reader would have to share
    // deletion): the name is opened for it and must still reach the very file
    // held. A replacement, which shares deletion, is opened while it is held;
    // a new file once the run has let go of it, and a file that took the name
    // meanwhile is another file and stays.
    const std::filesystem::path name = currentName();
    BY_HANDLE_FILE_INFORMATION held {};
    const bool known = GetFileInformationByHandle(toHandle(m_handle.get()), &held);
    HANDLE remover = openToRemove(name);
    release();
    if (remover == INVALID_HANDLE_VALUE)
        remover = openToRemove(name);
    if (remover == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION found {};
    LARGE_INTEGER size {};
    const bool same = known && GetFileInformationByHandle(remover, &found) && sameFile(held, found);
    const bool empty = GetFileSizeEx(remover, &size) && size.QuadPart == 0;
    if (same && (empty || !onlyWhenEmpty)) {
        // A file system that keeps streams apart from their file (Wine's) is left none of them.
        removeMark(name, kReplacesMark);
        removeMark(name, kInPlaceMark);
        markForRemoval(remover);
    }
    CloseHandle(remover);
}

void OutputFile::removeHeld() noexcept
{
    // Marked while held, the file goes as its handle closes: exactly the file held.
    if (isOpen() && m_ownsHandle)
        markForRemoval(toHandle(m_handle.get()));
    release();
}

void OutputFile::markAsWrittenInPlace(const std::string& what)
{
    // On the disk before any old byte is written over.
    DWORD error = ERROR_SUCCESS;
    m_marked = writeMark(m_path, kInPlaceMark, what, error);
    if (error != ERROR_SUCCESS)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(error));
}

std::optional<std::string> OutputFile::inPlaceMark() const
{
    return readMark(m_path, kInPlaceMark);
}

std::optional<std::string> OutputFile::inPlaceMarkOf(const std::filesystem::path& path)
{
    return readMark(path, kInPlaceMark);
}

void OutputFile::removeUnfinishedReplacement() noexcept
{
    // The replacement shares deletion: it is opened to be removed while it is held.
    if (isOpen() && m_replacement.pending())
        removeMade(false);
    release();
}

void OutputFile::release() noexcept
{
    m_replacement.releaseOld();
    if (isOpen()) {
        releaseReservation();
        if (m_ownsHandle)
            CloseHandle(toHandle(m_handle.get()));
        else
            unlockStream(m_handle.get());
    }
    m_handle.release();
}

} // namespace platform

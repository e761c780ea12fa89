#include "outputfile.h"
#include "outputerror.h"

#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace combination {

namespace {

std::string systemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        reason.resize(std::size_t(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), reason.data(), bytes, nullptr, nullptr);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
            reason.pop_back();
    }
    LocalFree(text);
    if (reason.empty())
        reason = "Windows error " + std::to_string(error);
    return reason;
}

// Paths of MAX_PATH characters and more reach the file system only with the \\?\ prefix,
// which in turn takes an absolute path with backslashes and no . or .. parts.
std::wstring extendedLengthPath(const std::filesystem::path& path)
{
    std::wstring text = path.native();
    if (text.size() < MAX_PATH - 12 || text.rfind(LR"(\\?\)", 0) == 0)
        return text;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return text;
    text = absolute.lexically_normal().make_preferred().native();
    if (text.rfind(LR"(\\)", 0) == 0)
        return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\)" + text;
}

HANDLE toHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

OutputFile OutputFile::create(const std::filesystem::path& path)
{
    const std::wstring name = extendedLengthPath(path);
    // Windows refuses to replace read-only, hidden and system files; Wine run by root
    // does not, so the attributes are looked at first and the answer is the same.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    constexpr DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & kProtected))
        throw OutputError(OutputError::Kind::AccessDenied, path, systemReason(ERROR_ACCESS_DENIED));
    // Others may read the file while it is written, but not write, rename or delete it;
    // CREATE_ALWAYS empties an existing file.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw OutputError(OutputError::Kind::AccessDenied, path, systemReason(GetLastError()));
    return OutputFile(reinterpret_cast<Handle>(handle), path, true);
}

OutputFile OutputFile::standardOutput()
{
    return OutputFile(reinterpret_cast<Handle>(GetStdHandle(STD_OUTPUT_HANDLE)), "-", false);
}

void OutputFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(toHandle(m_handle), data, chunk, &written, nullptr)) {
            const DWORD error = GetLastError();
            throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(error),
                              error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA);
        }
        if (written == 0)
            throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(ERROR_DISK_FULL));
        data += written;
        size -= written;
    }
}

void OutputFile::close()
{
    if (!isOpen())
        return;
    const HANDLE handle = toHandle(std::exchange(m_handle, kNoHandle));
    if (!m_ownsHandle)
        return;
    if (!CloseHandle(handle))
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(GetLastError()));
}

void OutputFile::release() noexcept
{
    if (isOpen() && m_ownsHandle)
        CloseHandle(toHandle(m_handle));
    m_handle = kNoHandle;
}

} // namespace combination

/*
 * Supplies the Windows side of the PATH search, and the program's own location, through
 * wide-character system calls.
 */
#include "programlocation.h"

#include "pathtext.h"

#include <windows.h>

#include <system_error>
#include <vector>

namespace platform {

namespace programlocation {

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string pathVariable()
{
    // Called without a buffer, this returns the length with the terminating zero; the second call
    // returns it without, so `written` is the string's exact length.
    const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (length == 0)
        return std::string();
    std::vector<wchar_t> value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(L"PATH", value.data(), length);
    return utf8Path(std::filesystem::path(std::wstring(value.data(), written)));
}

char pathListSeparator()
{
    return ';';
}

} // namespace programlocation

std::filesystem::path ownExecutable()
{
    // A result equal to the buffer size means the name was cut off, so it counts as unknown.
    std::vector<wchar_t> name(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    if (length == 0 || length >= name.size())
        return std::filesystem::path();
    return std::filesystem::path(std::wstring(name.data(), length));
}

std::string cliFileName()
{
    return "kombinace-cli.exe";
}

} // namespace platform

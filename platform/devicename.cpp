#include "devicename.h"

#include "pathtext.h"

#include <array>
#include <string>
#include <string_view>

namespace platform {

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

// The name as Windows compares it with its devices: before the first dot or
// colon, without the spaces that end it, in capitals.
std::string deviceStem(const std::filesystem::path& name)
{
    std::string text = utf8Path(name.filename());
    text = text.substr(0, text.find_first_of(".:"));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return upper(text);
}

} // namespace

bool isWindowsDeviceName(const std::filesystem::path& name)
{
    // \\.\ names a device of the system's own (\\.\PhysicalDrive0, \\.\pipe\…).
    const std::string whole = utf8Path(name);
    if (whole.starts_with("\\\\.\\") || whole.starts_with("//./"))
        return true;
    static constexpr std::array<std::string_view, 6> kNamed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    const std::string stem = deviceStem(name);
    for (const std::string_view device : kNamed) {
        if (stem == device)
            return true;
    }
    if (!stem.starts_with("COM") && !stem.starts_with("LPT"))
        return false;
    // COM1 to COM9, and COM¹, COM² and COM³ (so LPT), as Windows reserves them.
    const std::string_view number = std::string_view(stem).substr(3);
    static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for (const std::string_view superscript : kSuperscripts) {
        if (number == superscript)
            return true;
    }
    return number.size() == 1 && number[0] >= '1' && number[0] <= '9';
}

std::filesystem::path windowsNameAsWritten(const std::filesystem::path& path)
{
    using String = std::filesystem::path::string_type;
    String text = path.native();
    String separators(1, '/');
#ifdef _WIN32
    separators += L'\\';
#endif
    const std::size_t cut = text.find_last_of(separators);
    const std::size_t start = cut == String::npos ? 0 : cut + 1;
    std::size_t end = text.size();
    while (end > start && (text[end - 1] == '.' || text[end - 1] == ' '))
        --end;
    // A name of nothing but dots and blanks ("." and "..": folders) stays as it is.
    if (end == start)
        return path;
    text.resize(end);
    return std::filesystem::path(text);
}

std::filesystem::path nameAsWritten(const std::filesystem::path& path)
{
#ifdef _WIN32
    return windowsNameAsWritten(path);
#else
    return path;
#endif
}

bool isNullDeviceName(const std::filesystem::path& name)
{
    return upper(utf8Path(name.filename())) == "NUL";
}

bool namesADevice(const std::filesystem::path& path)
{
#ifdef _WIN32
    return isWindowsDeviceName(path);
#else
    (void)path;
    return false;
#endif
}

bool namesAStreamOrDevice(const std::filesystem::path& path)
{
    if (namesADevice(path))
        return true;
    std::error_code error;
#ifndef _WIN32
    // The names of /dev itself and its descriptor folders, and all of /proc;
    // a folder of files below /dev (/dev/shm) holds files like any other.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    const std::filesystem::path folder = absolute.parent_path();
    if (folder == "/dev" || folder == "/dev/fd" || folder == "/dev/pts" || absolute.string().starts_with("/proc/"))
        return true;
#endif
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return status.type() == std::filesystem::file_type::character || status.type() == std::filesystem::file_type::block
        || status.type() == std::filesystem::file_type::fifo || status.type() == std::filesystem::file_type::socket;
}

} // namespace platform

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

// The name as Windows compares it with its devices: before the first dot,
// without the spaces that end it, in capitals.
std::string deviceStem(const std::filesystem::path& name)
{
    std::string text = utf8Path(name.filename());
    text = text.substr(0, text.find('.'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return upper(text);
}

} // namespace

bool isWindowsDeviceName(const std::filesystem::path& name)
{
    static constexpr std::array<std::string_view, 4> kNamed = {"CON", "PRN", "AUX", "NUL"};
    const std::string stem = deviceStem(name);
    for (const std::string_view device : kNamed) {
        if (stem == device)
            return true;
    }
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1'
        && stem[3] <= '9';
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

} // namespace platform

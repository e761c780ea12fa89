/*
 * Converts between UTF-8 and UTF-16 by measuring first, then filling a string of that size.
 */
#include "widetext.h"

std::wstring wide(const std::string& utf8)
{
    // The API fails on a length of 0.
    if (utf8.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
    return text;
}

std::string narrow(const std::wstring& utf16)
{
    if (utf16.empty())
        return std::string();
    // With an explicit length no terminator is counted: "é" gives 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring windowText(HWND window)
{
    // One extra for the terminating null, cut off by the resize: "abc" takes 4, then 3.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

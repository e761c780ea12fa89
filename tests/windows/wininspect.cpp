// Prints what a top-level window of this Wine session shows, for scripts that
// drive a program through X: its client size, and for each control its class,
// id, state, place in the client area and text (UTF-8), and which control has
// the keyboard focus.
// Usage: wininspect TITLE
#include "win32/widetext.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring textOf(HWND window)
{
    // WM_GETTEXT reaches controls of another process; GetWindowText does not.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
    // One line per control: line breaks are shown as \n.
    std::wstring shown;
    for (const wchar_t c : text) {
        if (c == L'\r')
            continue;
        if (c == L'\n')
            shown += L"\\n";
        else
            shown += c;
    }
    return shown;
}

BOOL CALLBACK printChild(HWND child, LPARAM topLevel)
{
    wchar_t className[128] = {};
    GetClassNameW(child, className, int(std::size(className)));
    RECT bounds{};
    GetWindowRect(child, &bounds);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(topLevel), reinterpret_cast<POINT*>(&bounds), 2);
    std::printf("control %s %d %s %s %ld %ld %ld %ld %s\n", narrow(className).c_str(), GetDlgCtrlID(child),
                IsWindowEnabled(child) ? "enabled" : "disabled", IsWindowVisible(child) ? "visible" : "hidden",
                bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                narrow(textOf(child)).c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: wininspect TITLE\n", stderr);
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    RECT client{};
    GetClientRect(window, &client);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    std::printf("window %s client %ldx%ld style %08lx exstyle %08lx %s\n", narrow(textOf(window)).c_str(), client.right,
                client.bottom, static_cast<unsigned long>(style), static_cast<unsigned long>(exStyle),
                IsWindowEnabled(window) ? "enabled" : "disabled");
    EnumChildWindows(window, printChild, reinterpret_cast<LPARAM>(window));
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &input) && input.hwndFocus)
        std::printf("focus %d\n", GetDlgCtrlID(input.hwndFocus));
    std::fflush(stdout);
    return 0;
}

// Prints what a top-level window of this Wine session shows, for scripts that
// drive a program through X: its client size, and for each control its class,
// id, state, place in the client area and text (UTF-8), then what a screen
// reader reads of it through oleacc (its name and value, "-" for none), and
// which control has the keyboard focus.
// Usage: wininspect TITLE
#include "win32/widetext.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

// One line per control: line breaks are shown as \n; a carriage return is
// left out, or shown as \r where a screen reader would read it.
std::wstring oneLine(const std::wstring& text, bool showReturns = false)
{
    std::wstring shown;
    for (const wchar_t c : text) {
        if (c == L'\r') {
            if (showReturns)
                shown += L"\\r";
            continue;
        }
        if (c == L'\n')
            shown += L"\\n";
        else
            shown += c;
    }
    return shown;
}

std::wstring textOf(HWND window)
{
    // WM_GETTEXT reaches controls of another process; GetWindowText does not.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
    return oneLine(text);
}

std::string shown(BSTR text)
{
    if (!text)
        return "-";
    const std::wstring value(text, SysStringLen(text));
    SysFreeString(text);
    return narrow(oneLine(value, true));
}

// What a screen reader gets of the control: the name and the value of its client object.
void printAccessible(HWND control)
{
    // __uuidof: the IID_IAccessible of MinGW's import library is not the interface's.
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))
        || !accessible) {
        std::printf("accessible %d none\n", GetDlgCtrlID(control));
        return;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR value = nullptr;
    if (FAILED(accessible->get_accName(self, &name)))
        name = nullptr;
    if (FAILED(accessible->get_accValue(self, &value)))
        value = nullptr;
    const std::string nameText = shown(name);
    std::printf("accessible %d name %s value %s\n", GetDlgCtrlID(control), nameText.c_str(), shown(value).c_str());
    accessible->Release();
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
    printAccessible(child);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: wininspect TITLE\n", stderr);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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

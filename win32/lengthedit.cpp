#include "lengthedit.h"

#include "widetext.h"
#include "windowrules/lengthtext.h"

#include <commctrl.h>

#include <utility>

LengthEdit::LengthEdit(HWND parent, int id, const RECT& bounds, HFONT font, int value,
                       std::function<void()> onChange)
    : m_value(value)
    , m_acceptedText(windowrules::lengthText(value))
    , m_onChange(std::move(onChange))
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // One spin edit: the text box spans the bounds, and the arrows, joined to
    // it as its buddy, stand inside its right edge. The text rules stay ours,
    // so the arrows do not write numbers into the box.
    m_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", wide(windowrules::lengthText(value)).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, bounds.left, bounds.top,
                             bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
    m_upDown = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS,
                               0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(id + 1)), instance, nullptr);
    place(bounds, font);
    // The arrows only ask for a step (UDN_DELTAPOS); their own position never moves.
    SendMessageW(m_upDown, UDM_SETRANGE32, 0, 100);
    SendMessageW(m_upDown, UDM_SETPOS32, 0, 50);
    SetWindowSubclass(m_edit, editProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
    m_reporting = true;
}

void LengthEdit::place(const RECT& bounds, HFONT font)
{
    const HWND parent = GetParent(m_edit);
    SendMessageW(m_edit, WM_SETFONT, WPARAM(font), TRUE);
    SetWindowPos(m_edit, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(m_upDown, UDM_SETBUDDY, WPARAM(m_edit), 0);
    // The arrows overlap the box's border: the box grows by what the pair
    // then falls short of the bounds, and takes its buddy again.
    RECT arrows{};
    GetWindowRect(m_upDown, &arrows);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&arrows), 2);
    if (const int shortfall = bounds.right - arrows.right; shortfall != 0) {
        SetWindowPos(m_edit, nullptr, 0, 0, bounds.right - bounds.left + shortfall, bounds.bottom - bounds.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(m_upDown, UDM_SETBUDDY, WPARAM(m_edit), 0);
    }
}

std::string LengthEdit::text() const
{
    return narrow(windowText(m_edit));
}

void LengthEdit::showValue(int value)
{
    const std::string shown = windowrules::lengthText(value);
    if (text() != shown)
        SetWindowTextW(m_edit, wide(shown).c_str());
}

void LengthEdit::replaceText(const std::string& text)
{
    // The box's change notice for the new text does the rest.
    SetWindowTextW(m_edit, wide(text).c_str());
    SendMessageW(m_edit, EM_SETSEL, WPARAM(-1), LPARAM(-1));
}

void LengthEdit::step(int steps)
{
    showValue(windowrules::steppedLength(m_value, steps));
    if (GetFocus() == m_edit)
        SendMessageW(m_edit, EM_SETSEL, 0, -1);
}

bool LengthEdit::command(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(lParam) != m_edit)
        return false;
    switch (HIWORD(wParam)) {
    case EN_CHANGE: {
        const std::string shown = text();
        const std::optional<std::string> typed = windowrules::lengthTextAsTyped(shown);
        if (!typed) {
            replaceText(m_acceptedText);
            break;
        }
        if (*typed != shown) {
            replaceText(*typed);
            break;
        }
        m_acceptedText = shown;
        m_value = windowrules::lengthFromText(shown, m_value);
        if (m_reporting && m_onChange)
            m_onChange();
        break;
    }
    case EN_KILLFOCUS:
        showValue(m_value);
        break;
    }
    return true;
}

bool LengthEdit::notify(const NMHDR& header, LRESULT& result)
{
    if (header.hwndFrom != m_upDown || header.code != UDN_DELTAPOS)
        return false;
    step(reinterpret_cast<const NMUPDOWN&>(header).iDelta);
    result = TRUE;
    return true;
}

LRESULT CALLBACK LengthEdit::editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data)
{
    auto* self = reinterpret_cast<LengthEdit*>(data);
    switch (message) {
    case WM_CHAR:
        // Control characters carry Backspace and the clipboard keys.
        if (wParam >= 0x20 && !windowrules::isTypedCharacterAllowed(char32_t(wParam)))
            return 0;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            self->step(wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, editProcedure, 1);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The length box: an EDIT with an up-down control beside it, following the
// program's length rules. Typing accepts digits and signs only; a pasted text
// is shown as it would have been typed (blanks around it dropped, digits of
// other scripts as 0-9) or, holding anything else, gives way at once to the
// text before it. Out-of-range text reads as the nearest limit while the
// text stays as typed, text that is no number keeps the previous value,
// leaving the box rewrites the text to the value, and the arrows and the Up
// and Down keys step by 1 within the limits. `onChange` follows every change
// of the text once the box has been created.
class LengthEdit {
public:
    LengthEdit(HWND parent, int id, const RECT& bounds, HFONT font, int value, std::function<void()> onChange);
    LengthEdit(const LengthEdit&) = delete;
    LengthEdit& operator=(const LengthEdit&) = delete;

    int value() const { return m_value; }
    HWND edit() const { return m_edit; }
    HWND upDown() const { return m_upDown; }

    // Puts the box and its arrows within these bounds, in this font (again after a change of DPI).
    void place(const RECT& bounds, HFONT font);

    // From the parent's WM_COMMAND and WM_NOTIFY for this box; true when handled.
    bool command(WPARAM wParam, LPARAM lParam);
    bool notify(const NMHDR& header, LRESULT& result);

private:
    static LRESULT CALLBACK editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR subclass, DWORD_PTR data);
    std::string text() const;
    // Shows the text of a value if it differs from what the box shows.
    void showValue(int value);
    // Shows a text in place of the box's own, the caret after it.
    void replaceText(const std::string& text);
    void step(int steps);

    HWND m_edit = nullptr;
    HWND m_upDown = nullptr;
    int m_value;
    // The box's last text that the length rules accept.
    std::string m_acceptedText;
    bool m_reporting = false;
    std::function<void()> m_onChange;
};

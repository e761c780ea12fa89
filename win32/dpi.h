#pragma once

#include <windows.h>

// The window's dots per inch, and what follows from them. Windows 10 1607 and
// later tell each window's DPI (per monitor); older systems have one DPI for
// all, which the functions fall back to. 96 DPI is 100 %.
constexpr UINT kDesignDpi = 96;

UINT dpiForWindow(HWND window);
UINT systemDpi();
// A length of the layout, drawn for 96 DPI, at this DPI.
int scaledForDpi(int value, UINT dpi);
// The system's message font at this DPI.
HFONT createMessageFont(UINT dpi);
// The frame around a client area of this size at this DPI.
RECT frameForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

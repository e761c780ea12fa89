/*
 * Answers DPI questions through the per-monitor functions of user32 where the system has them, and
 * through the older system-wide calls otherwise. Each function looks its entry point up anew and
 * keeps no state. Lengths scale from the 96 DPI design, while the fallback font scales from the
 * system's DPI.
 */
#include "dpi.h"

namespace {

// Loaded by name: a static import would keep the program from starting on Windows 7 and 8.
template <typename Function>
Function user32Function(const char* name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Null tells the caller to take its fallback; the step through void* converts between
    // unrelated function pointer types.
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

} // namespace

UINT systemDpi()
{
    if (const auto getDpiForSystem = user32Function<GetDpiForSystemFunction>("GetDpiForSystem"))
        return getDpiForSystem();
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Without a screen context the design DPI stands in, so callers can divide by the result.
    return dpi > 0 ? UINT(dpi) : kDesignDpi;
}

UINT dpiForWindow(HWND window)
{
    if (const auto getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow"))
        if (const UINT dpi = getDpiForWindow(window); dpi != 0)
            return dpi;
    return systemDpi();
}

int scaledForDpi(int value, UINT dpi)
{
    // MulDiv rounds to the nearest: 10 at 120 DPI is 12.5 and gives 13.
    return MulDiv(value, int(dpi), int(kDesignDpi));
}

HFONT createMessageFont(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    bool known = false;
    if (const auto forDpi = user32Function<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi"))
        known = forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE;
    if (!known) {
        // The system's metrics are for its own DPI.
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        // A height of -12 at a system DPI of 96 becomes -18 at 144; the sign is kept.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, int(dpi), int(systemDpi()));
    }
    // The caller owns this font and frees it with DeleteObject, which does no harm to the stock
    // font returned above either.
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

RECT frameForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    RECT frame{0, 0, width, height};
    if (const auto adjust = user32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi"))
        if (adjust(&frame, style, FALSE, exStyle, dpi))
            return frame;
    // Starts again from the client size, in case the failed call changed the rectangle.
    frame = RECT{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return frame;
}

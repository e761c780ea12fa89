#include "tfmrmain.h"

#include "dpi.h"
#include "messageboxes.h"
#include "progressbaraccessible.h"
#include "widetext.h"

#include "combination/lines.h"
#include "texts/runtexts.h"
#include "texts/statisticstext.h"
#include "windowrules/progressscale.h"
#include "windowrules/savepath.h"
#include "windowrules/windowtexts.h"

#include <commctrl.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kWindowClass[] = L"TfmrMain";
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 147;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A dialog frame: no sizing border and no icon in the caption.
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

enum ControlId { kLengthLabel = 100, kLength, kLengthArrows, kStats, kGenerate, kStatus, kProgress };

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The layout at 96 DPI; labels take the size of their text.
constexpr Place kLengthLabelPlace{16, 24, 89, 16};
constexpr Place kLengthPlace{256, 14, 50, 26};
constexpr Place kStatsPlace{16, 63, 39, 16};
constexpr Place kGeneratePlace{231, 54, 75, 25};
constexpr Place kStatusPlace{8, 96, 304, 20};
constexpr Place kProgressPlace{8, 120, 51, 16};

constexpr const char* kLengthLabelText = "Délka kombinací:";

std::string decimalSeparator()
{
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, int(std::size(separator))) <= 1)
        return ".";
    return narrow(separator);
}

// A label takes the size of its new caption, on as many lines as the caption
// has, before it shows it; then its old and its new area are painted again,
// so that nothing of an earlier, larger caption stays on the screen.
void setLabelText(HWND label, const std::wstring& text, HFONT font)
{
    const HWND parent = GetParent(label);
    RECT before{};
    GetWindowRect(label, &before);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&before), 2);

    HDC context = GetDC(label);
    const HGDIOBJ previous = SelectObject(context, font);
    RECT bounds{0, 0, 0, 0};
    // A label with an access key shows its text without the mark.
    const UINT prefix = (GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    DrawTextW(context, text.c_str(), int(text.size()), &bounds, DT_CALCRECT | prefix | DT_LEFT);
    SelectObject(context, previous);
    ReleaseDC(label, context);
    SetWindowPos(label, nullptr, 0, 0, bounds.right, bounds.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    SetWindowTextW(label, text.c_str());

    RECT after{};
    GetWindowRect(label, &after);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&after), 2);
    RECT both{};
    UnionRect(&both, &before, &after);
    RedrawWindow(parent, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void registerWindowClass(WNDPROC procedure)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
}

} // namespace

TfmrMain::TfmrMain()
    : m_dpi(systemDpi())
    , m_font(createMessageFont(m_dpi))
    , m_decimalSeparator(decimalSeparator())
{
    registerWindowClass(&TfmrMain::windowProcedure);
    const RECT frame = frameForClient(scaledForDpi(kClientWidth, m_dpi), scaledForDpi(kClientHeight, m_dpi),
                                      kWindowStyle, kWindowExStyle, m_dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the primary screen's work area; the layout's own position is not used.
    RECT workArea{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int left = workArea.left + (workArea.right - workArea.left - width) / 2;
    const int top = workArea.top + (workArea.bottom - workArea.top - height) / 2;
    CreateWindowExW(kWindowExStyle, kWindowClass, wide(windowrules::kWindowTitle).c_str(), kWindowStyle, left, top,
                    width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);

    // A window that opens on a screen of another DPI than the system's takes that screen's.
    if (m_window && dpiForWindow(m_window) != m_dpi) {
        const UINT dpi = dpiForWindow(m_window);
        const RECT scaled = frameForClient(scaledForDpi(kClientWidth, dpi), scaledForDpi(kClientHeight, dpi),
                                           kWindowStyle, kWindowExStyle, dpi);
        RECT now{};
        GetWindowRect(m_window, &now);
        RECT suggested{now.left, now.top, now.left + scaled.right - scaled.left, now.top + scaled.bottom - scaled.top};
        changeDpi(dpi, suggested);
    }
    // A system menu of Move and Close only.
    const HMENU systemMenu = GetSystemMenu(m_window, FALSE);
    for (const UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
        DeleteMenu(systemMenu, command, MF_BYCOMMAND);
}

TfmrMain::~TfmrMain()
{
    if (m_window)
        DestroyWindow(m_window);
    if (m_font)
        DeleteObject(m_font);
}

void TfmrMain::createComponents()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto create = [&](const wchar_t* windowClass, const std::string& text, DWORD style, const Place& place,
                            int id) {
        const RECT bounds = scaled(place);
        const HWND control = CreateWindowExW(0, windowClass, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                             bounds.left, bounds.top, bounds.right - bounds.left,
                                             bounds.bottom - bounds.top, m_window,
                                             reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(m_font), FALSE);
        return control;
    };
    // Created in the tab order: the length box, the button, the bar.
    // Alt+D moves to the box after the label, Alt+G presses the button (IsDialogMessage).
    lblLengt = create(L"STATIC", std::string("&") + kLengthLabelText, SS_LEFT, kLengthLabelPlace, kLengthLabel);
    sLen = std::make_unique<LengthEdit>(m_window, kLength, scaled(kLengthPlace), m_font, 10, [this] { sLenChange(); });
    // The arrows paint no text: the box's label is their name for a screen reader too.
    SetWindowTextW(sLen->upDown(), wide(kLengthLabelText).c_str());
    lblStats = create(L"STATIC", "lblStats", SS_LEFT | SS_NOPREFIX, kStatsPlace, kStats);
    btnGenerate = create(L"BUTTON", "&Generuj", WS_TABSTOP | BS_PUSHBUTTON, kGeneratePlace, kGenerate);
    // The bar paints no text: its own is the name a screen reader reads.
    pbStatus = create(PROGRESS_CLASSW, windowrules::kProgressBarName, PBS_SMOOTH, kStatusPlace, kStatus);
    giveTheBarItsValue(pbStatus);
    SendMessageW(pbStatus, PBM_SETRANGE32, 0, 100);
    SendMessageW(pbStatus, PBM_SETPOS, 0, 0);
    lblProgress = create(L"STATIC", "Flákám se", SS_LEFT | SS_NOPREFIX, kProgressPlace, kProgress);
    for (const HWND label : {lblLengt, lblProgress})
        setLabelText(label, windowText(label), m_font);
    // The figures for the starting length, rather than the label's design text.
    UpdateStats();
}

RECT TfmrMain::scaled(const Place& place) const
{
    const int left = scaledForDpi(place.left, m_dpi);
    const int top = scaledForDpi(place.top, m_dpi);
    return RECT{left, top, left + scaledForDpi(place.width, m_dpi), top + scaledForDpi(place.height, m_dpi)};
}

void TfmrMain::changeDpi(UINT dpi, const RECT& frame)
{
    m_dpi = dpi;
    const HFONT previous = m_font;
    m_font = createMessageFont(dpi);
    SetWindowPos(m_window, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (sLen) {
        const auto move = [this](HWND control, const Place& place) {
            const RECT bounds = scaled(place);
            SendMessageW(control, WM_SETFONT, WPARAM(m_font), FALSE);
            SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
        };
        move(lblLengt, kLengthLabelPlace);
        move(lblStats, kStatsPlace);
        move(btnGenerate, kGeneratePlace);
        move(pbStatus, kStatusPlace);
        move(lblProgress, kProgressPlace);
        sLen->place(scaled(kLengthPlace), m_font);
        for (const HWND label : {lblLengt, lblStats, lblProgress})
            setLabelText(label, windowText(label), m_font);
        RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (previous)
        DeleteObject(previous);
}

void TfmrMain::show()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    SetFocus(sLen->edit());
    SendMessageW(sLen->edit(), EM_SETSEL, 0, -1);
}

LRESULT CALLBACK TfmrMain::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TfmrMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TfmrMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TfmrMain::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window is forgotten on its last message, which still needs the default handling.
    const HWND window = m_window;
    if (message == TaskbarProgress::buttonCreatedMessage() && m_taskbar) {
        m_taskbar->buttonCreated();
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        m_taskbar = std::make_unique<TaskbarProgress>(window);
        createComponents();
        return 0;
    case WM_COMMAND:
        if (sLen && sLen->command(wParam, lParam))
            return 0;
        if (LOWORD(wParam) == kGenerate && HIWORD(wParam) == BN_CLICKED) {
            btnGenerateClick();
            return 0;
        }
        // Enter presses the focused button, though it is not the default button.
        if (LOWORD(wParam) == IDOK && GetFocus() == btnGenerate && IsWindowEnabled(btnGenerate)) {
            btnGenerateClick();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (sLen && sLen->notify(*reinterpret_cast<const NMHDR*>(lParam), result))
            return result;
        break;
    }
    case WM_DPICHANGED:
        // Moved to a screen of another DPI, or its scale changed: the layout and the font follow.
        changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_NEXTDLGCTL:
        // The dialog manager's move of the focus, which an access key on a
        // label asks for (Alt+D): the window is no dialog, so it moves it itself.
        moveFocus(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(window, GetFocus(), wParam != 0));
        return 0;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, not to the window;
        // the length box comes back with its text selected, so that a key typed
        // next replaces the length rather than lengthens it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            m_focus = GetFocus();
        } else if (m_focus && IsWindow(m_focus) && IsWindowEnabled(m_focus)) {
            moveFocus(m_focus);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (m_run.closeRequested())
            finishProgram(0);
        return 0;
    case WM_QUERYENDSESSION:
        // The end of the session stops a run as a signal to end does: on a
        // whole line. The system ends the process as soon as it has answered
        // the WM_ENDSESSION that follows, so the window takes no message until
        // the run has stopped and said how to complete its file.
        if (m_run.running()) {
            m_sessionEnding = true;
            m_run.sessionEnds();
        }
        return TRUE;
    case WM_ENDSESSION:
        // A box or the save dialog was open: its own loop answers this, and
        // the system ends the process as soon as it has. The run waits beneath
        // the box, so its file is ended on a whole line here, and the program
        // ends first, as after a signal to end.
        if (wParam && m_sessionEnding) {
            const std::string report = m_run.endTheRunAtOnce(SIGTERM);
            std::fputs(report.c_str(), stderr);
            std::fflush(stderr);
            ExitProcess(UINT(platform::exitStatusForSignal(SIGTERM)));
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(m_exitCode);
        return 0;
    case WM_NCDESTROY:
        m_taskbar.reset();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        m_window = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TfmrMain::moveFocus(HWND control)
{
    if (!control)
        return;
    SetFocus(control);
    // A box taken by the keyboard has its whole text selected, as in a dialog.
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

void TfmrMain::sLenChange()
{
    UpdateStats();
}

void TfmrMain::UpdateStats()
{
    // The label breaks the line at the line feed alone: a screen reader, which
    // reads its text as its name, then gets the two lines without the carriage return.
    std::string text = texts::statisticsText(sLen->value(), m_decimalSeparator);
    std::erase(text, '\r');
    setLabelText(lblStats, wide(text), m_font);
}

void TfmrMain::UpdateProgress(std::int64_t index, std::int64_t total)
{
    showProgress(index, total);
    pumpMessages();
}

void TfmrMain::reportReserving(std::uint64_t done, std::uint64_t total)
{
    setLabelText(lblProgress, wide(texts::reservingText(done, total)), m_font);
    pumpMessages();
}

void TfmrMain::pumpMessages()
{
    MSG message;
    while (!m_sessionEnding && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            break;
        }
        if (!m_window || !IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TfmrMain::showPosition(std::int64_t index, std::int64_t total)
{
    const int shift = windowrules::progressShift(total);
    SendMessageW(pbStatus, PBM_SETRANGE32, 0, LPARAM(total >> shift));
    SendMessageW(pbStatus, PBM_SETPOS, WPARAM(index >> shift), 0);
    if (m_taskbar)
        m_taskbar->show(std::uint64_t(index), std::uint64_t(total));
}

void TfmrMain::showProgress(std::int64_t index, std::int64_t total)
{
    showPosition(index, total);
    setLabelText(lblProgress, wide(texts::progressText(index, total)), m_font);
}

void TfmrMain::btnGenerateClick()
{
    m_run.start();
}

bool TfmrMain::showErrorReport(const windowrules::ErrorReportText& text)
{
    // The taskbar button shows the failure until its report is closed.
    if (m_taskbar)
        m_taskbar->showFailed();
    return ::showErrorReport(m_window, text.message, text.details);
}

void TfmrMain::stayLive()
{
    pumpMessages();
}

void TfmrMain::reportSyncing(std::int64_t index, std::int64_t total)
{
    showPosition(index, total);
    setLabelText(lblProgress, wide(texts::syncingText()), m_font);
    pumpMessages();
}

void TfmrMain::askForAttention()
{
    // A window the user has left flashes on the taskbar until it is brought back.
    if (!m_window || GetForegroundWindow() == m_window)
        return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = m_window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

void TfmrMain::runEnded()
{
    if (m_taskbar)
        m_taskbar->clear();
}

bool TfmrMain::askToStopTheRun()
{
    return ::askToStopTheRun(m_window);
}

bool TfmrMain::askToTryReplacingAgain(const std::string& question)
{
    return ::askToTryReplacingAgain(m_window, question);
}

bool TfmrMain::askToWriteInPlace(const std::string& question)
{
    return ::askToWriteInPlace(m_window, question);
}

void TfmrMain::finishProgram(int exitCode)
{
    // The system ends the process once it takes the end of the session's next
    // message, and with an exit code of its own: the program ends first.
    if (m_sessionEnding)
        ExitProcess(UINT(exitCode));
    m_exitCode = exitCode;
    if (m_window)
        DestroyWindow(m_window);
}

std::optional<run::OutputTarget> TfmrMain::askOutputTarget()
{
    for (;;) {
        const std::optional<std::filesystem::path> confirmed = dlgSave.execute(m_window);
        if (!confirmed)
            return std::nullopt;
        const std::optional<std::filesystem::path> path = windowrules::completeSavePath(*confirmed);
        if (!path)
            return std::nullopt;
        dlgSave.setFileName(*path);
        // NUL, COM1 or aux.txt is a device: writing there would make no file.
        if (!windowrules::namesADevice(*path))
            return run::OutputTarget{*path};
        showInformationBox(m_window, windowrules::deviceNameText(*path));
    }
}

int TfmrMain::readLength()
{
    return sLen->value();
}

void TfmrMain::setStartEnabled(bool enabled)
{
    if (!enabled && GetFocus() == btnGenerate)
        SetFocus(m_window);
    EnableWindow(btnGenerate, enabled);
    if (enabled && (GetFocus() == m_window || GetFocus() == nullptr))
        SetFocus(btnGenerate);
}

void TfmrMain::reportProgress(std::int64_t index, std::int64_t total)
{
    UpdateProgress(index, total);
}

void TfmrMain::showStopped(const std::string& text, const std::string& command)
{
    showStoppedBox(m_window, text, command);
}

void TfmrMain::showInformation(const std::string& text)
{
    showInformationBox(m_window, text);
}

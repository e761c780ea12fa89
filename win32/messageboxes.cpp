#include "messageboxes.h"

#include "widetext.h"
#include "windowrules/windowtexts.h"

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int kCopyButtonId = 102;

// Puts a text on the clipboard as Unicode text; false when the clipboard would not take it.
bool copyToClipboard(HWND owner, const std::wstring& text)
{
    // Another program may hold the clipboard open; then nothing is copied. Once opened, it must be
    // closed on every path below.
    if (!OpenClipboard(owner))
        return false;
    bool copied = false;
    if (EmptyClipboard()) {
        // One character more than the text, for the terminating zero that CF_UNICODETEXT needs.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* target = GlobalLock(memory)) {
                std::memcpy(target, text.c_str(), bytes);
                GlobalUnlock(memory);
                // The memory must be unlocked before it is handed over.
                copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            // The clipboard owns the memory once it took it.
            if (!copied)
                GlobalFree(memory);
        }
    }
    CloseClipboard();
    return copied;
}

// The stopped box's callback: the copy button copies and keeps the box open.
HRESULT CALLBACK stoppedBoxEvent(HWND dialog, UINT notification, WPARAM wParam, LPARAM, LONG_PTR data)
{
    if (notification == TDN_BUTTON_CLICKED && int(wParam) == kCopyButtonId) {
        copyToClipboard(dialog, *reinterpret_cast<const std::wstring*>(data));
        // S_FALSE keeps the dialog open; S_OK lets a button close it.
        return S_FALSE;
    }
    return S_OK;
}

// A dialog that could not be shown counts as cancelled, so a failed stop question never stops a
// run.
int showTaskDialog(TASKDIALOGCONFIG& config)
{
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return IDCANCEL;
    return pressed;
}

} // namespace

std::wstring applicationTitle()
{
    // Room for the longest path Windows allows, so the name is not cut short.
    std::vector<wchar_t> name(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    // A path ending in "kombinace.exe" gives "kombinace".
    return std::filesystem::path(std::wstring(name.data(), length)).stem().wstring();
}

namespace {

// An information box: no icon, OK, which Escape and the close button also press.
TASKDIALOGCONFIG informationBox(HWND owner, const std::wstring& title, const std::wstring& content)
{
    // Keeps pointers into title and content, so both must outlive the returned configuration;
    // passing temporaries would leave it dangling.
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = content.c_str();
    config.nDefaultButton = IDOK;
    return config;
}

} // namespace

void showInformationBox(HWND owner, const std::string& text)
{
    const std::wstring title = applicationTitle();
    const std::wstring content = wide(text);
    TASKDIALOGCONFIG config = informationBox(owner, title, content);
    showTaskDialog(config);
}

void showStoppedBox(HWND owner, const std::string& text, const std::string& command)
{
    const std::wstring title = applicationTitle();
    const std::wstring content = wide(text);
    const std::wstring copy = wide(windowrules::kCopyCommandButton);
    const std::wstring commandText = wide(command);
    const TASKDIALOG_BUTTON buttons[] = {{kCopyButtonId, copy.c_str()}};
    TASKDIALOGCONFIG config = informationBox(owner, title, content);
    // Without a command there is nothing to copy, and the box shows OK alone.
    if (!command.empty()) {
        config.cButtons = UINT(std::size(buttons));
        config.pButtons = buttons;
    }
    config.pfCallback = stoppedBoxEvent;
    // The callback reads this string while the box is open; the call below returns only after the
    // box has closed.
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&commandText);
    showTaskDialog(config);
}

bool showErrorReport(HWND owner, const std::string& message, const std::string& details)
{
    const std::string text = details.empty() ? message : message + "\n\n" + details;
    // Only Cancel gives false: a box that could not be shown returns 0 and counts as going on.
    return MessageBoxW(owner, wide(text).c_str(), applicationTitle().c_str(),
                       MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1)
        != IDCANCEL;
}

namespace {

// A warning with two buttons, the second the default (or the first, for
// `actByDefault`); Escape and the close button press the second: true when
// the user pressed the first.
bool askWithWarning(HWND owner, const std::string& question, const char* act, const char* refrain,
                    bool actByDefault = false)
{
    constexpr int kActId = 100;
    constexpr int kRefrainId = 101;
    const std::wstring title = applicationTitle();
    const std::wstring content = wide(question);
    const std::wstring actText = wide(act);
    const std::wstring refrainText = wide(refrain);
    const TASKDIALOG_BUTTON buttons[] = {{kActId, actText.c_str()}, {kRefrainId, refrainText.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = content.c_str();
    config.cButtons = UINT(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = actByDefault ? kActId : kRefrainId;
    return showTaskDialog(config) == kActId;
}

} // namespace

bool askToStopTheRun(HWND owner)
{
    // Escape and the close button go on, as "Pokračovat" does.
    return askWithWarning(owner, windowrules::kStopQuestion, windowrules::kStopButton, windowrules::kGoOnButton);
}

bool askToTryReplacingAgain(HWND owner, const std::string& question)
{
    // As Windows asks of a file in use: trying again is the default; Escape cancels.
    return askWithWarning(owner, question, windowrules::kTryAgainButton, windowrules::kCancelButton, true);
}

bool askToWriteInPlace(HWND owner, const std::string& question)
{
    // Escape and the close button cancel, as "Zrušit" does.
    return askWithWarning(owner, question, windowrules::kWriteInPlaceButton, windowrules::kCancelButton);
}

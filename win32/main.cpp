/*
 * Starts the windowed program: exception reports come first, then the common controls and COM,
 * then the window and its message loop.
 */
#include "crashreport.h"
#include "tfmrmain.h"

#include "windowrules/clilocation.h"

#include <commctrl.h>
#include <objbase.h>
#include <windows.h>

namespace {

int runWindow()
{
    TfmrMain fmrMain;
    fmrMain.show();
    MSG message;
    // Both WM_QUIT (0) and an error (-1) end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles Tab and the other dialog keys; a message it took must not be
        // dispatched again.
        if (!fmrMain.window() || !IsDialogMessageW(fmrMain.window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    reportUnhandledExceptions();
    windowrules::nameTheCliInCommands();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The taskbar's progress is a COM object of the window's thread; the window is gone before COM ends.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int exitCode = runWindow();
    // Only a successful CoInitializeEx may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}

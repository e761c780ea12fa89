#include "crashreport.h"
#include "tfmrmain.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    reportUnhandledExceptions();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    TfmrMain fmrMain;
    fmrMain.show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!fmrMain.window() || !IsDialogMessageW(fmrMain.window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}

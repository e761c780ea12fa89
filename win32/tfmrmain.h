#pragma once

#include "layoutplace.h"
#include "lengthedit.h"
#include "savedialog.h"
#include "taskbarprogress.h"

#include "windowrules/windowrun.h"

#include <windows.h>

#include <memory>
#include <string>

// The program's window on the Win32 API. A generation run happens inside
// btnGenerateClick on this thread; the window stays live because progress
// reports pump the waiting messages.
class TfmrMain : private windowrules::WindowRun::Window {
public:
    // Creates the window, still hidden, with the figures for the starting length.
    TfmrMain();
    ~TfmrMain() override;
    TfmrMain(const TfmrMain&) = delete;
    TfmrMain& operator=(const TfmrMain&) = delete;

    HWND window() const { return m_window; }
    void show();
    // What the program ends with once the window is gone.
    int exitCode() const { return m_exitCode; }

    void btnGenerateClick();
    void sLenChange();
    void UpdateStats();
    void UpdateProgress(std::int64_t index, std::int64_t total);

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createComponents();
    // A place of the layout at the window's DPI.
    RECT scaled(const Place& place) const;
    // The window at another DPI: its frame, font and layout.
    void changeDpi(UINT dpi, const RECT& frame);
    // The bar and the label for a position, without pumping messages.
    void showProgress(std::int64_t index, std::int64_t total);
    void pumpMessages();
    void moveFocus(HWND control);

    std::optional<run::OutputTarget> askOutputTarget() override;
    int readLength() override;
    void setStartEnabled(bool enabled) override;
    void reportProgress(std::int64_t index, std::int64_t total) override;
    void reportReserving(std::uint64_t done, std::uint64_t total) override;
    void showInformation(const std::string& text) override;
    void showStopped(const std::string& text, const std::string& command) override;
    void stayLive() override;
    bool showErrorReport(const windowrules::ErrorReportText& text) override;
    bool askToStopTheRun() override;
    bool askToWriteInPlace(const std::string& question) override;
    bool askToTryReplacingAgain(const std::string& question) override;
    void finishProgram(int exitCode) override;
    void reportSyncing(std::int64_t index, std::int64_t total) override;
    void askForAttention() override;
    void runEnded() override;
    // The bar, here and on the taskbar, without pumping messages.
    void showPosition(std::int64_t index, std::int64_t total);

    HWND m_window = nullptr;
    UINT m_dpi;
    HFONT m_font = nullptr;

public:
    HWND btnGenerate = nullptr;
    HWND lblProgress = nullptr;
    HWND lblStats = nullptr;
    HWND lblLengt = nullptr;
    HWND pbStatus = nullptr;
    SaveDialog dlgSave;
    std::unique_ptr<LengthEdit> sLen;

private:
    std::string m_decimalSeparator;
    // The control that had the focus when the window was last deactivated.
    HWND m_focus = nullptr;
    int m_exitCode = 0;
    // The session ends during a run: no message is taken until the run has stopped.
    bool m_sessionEnding = false;
    std::unique_ptr<TaskbarProgress> m_taskbar;
    windowrules::WindowRun m_run{*this};
};

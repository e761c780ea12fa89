#pragma once

#include "windowtexts.h"

#include "combination/generationrun.h"
#include "combination/interruption.h"
#include "combination/progressthrottle.h"

namespace windowrules {

// What the click on "Generuj" and the closing of the window do in both
// windows: one run at a time, progress shown as often as a person can follow
// it, the error report, the question when the window is closed during a run,
// and when the program ends with which exit code.
class WindowRun {
public:
    // What a window offers beyond what the run itself needs.
    // Its reportProgress gets the first and the final report of a run and
    // at most one every 30 ms in between: each is worth a repaint and an event pump.
    class Window : public combination::RunFrontEnd {
    public:
        // The error report; true when the user chose to go on.
        virtual bool showErrorReport(const ErrorReportText& text) = 0;
        // Closing during a run; true when the user chose to stop it.
        virtual bool askToStopTheRun() = 0;
        // The window goes away and the program ends with this exit code.
        virtual void finishProgram(int exitCode) = 0;
    };

    explicit WindowRun(Window& window);
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // The click: one whole run, unless one is already running.
    void start();
    // The user closes the window: true when it may close now. During a run
    // the run either finishes its file first or, if the user chooses to stop
    // it, stops on a whole line; the program ends after it either way.
    bool closeRequested();
    // The session ends: a run stops on a whole line without a question.
    void sessionEnds();
    bool running() const { return m_running; }

private:
    Window& m_window;
    bool m_running = false;
    bool m_closeRequested = false;
    combination::ProgressThrottle m_progressThrottle{std::chrono::milliseconds(30)};
    // The running run's guard, while there is one.
    combination::InterruptionGuard* m_interruptions = nullptr;
};

} // namespace windowrules

#pragma once

#include "windowtexts.h"

#include "platform/interruption.h"
#include "run/generationrun.h"
#include "run/progressthrottle.h"
#include "texts/runtexts.h"

namespace windowrules {

// What a window's running run has been told and has told so far.
struct RunSoFar {
    std::optional<run::OutputTarget> target;
    int length = 0;
    std::int64_t index = 0;
    std::int64_t total = 0;
    // Every line is written and the file is in its place: only the end box is left.
    bool complete = false;
    // What the end box says after "Dogenerováno!": that other names of the
    // replaced file keep its old content, that unfinished files of earlier
    // runs were removed. Empty when nothing is to be said.
    std::string endNote;
};

// What the click on "Generuj" and the closing of the window do in both
// windows: one run at a time, progress shown as often as a person can follow
// it, the error report, the question when the window is closed during a run,
// and when the program ends with which exit code.
class WindowRun {
public:
    // What a window offers beyond what the run itself needs.
    // Its reportProgress gets the first and the final report of a run and
    // at most one every 30 ms in between: each is worth a repaint and an event pump.
    // Between them its stayLive answers the waiting events every 10 ms.
    // Its reportReserving gets the first and the last step and at most one
    // every 30 ms between: each is worth the label's text and an event pump.
    class Window : public run::RunFrontEnd {
    public:
        // The information box.
        virtual void showInformation(const std::string& text) = 0;
        // The information box after the user stopped a run: beside OK, a
        // button puts the command that completes the file on the clipboard and
        // leaves the box open; the text can be selected.
        virtual void showStopped(const std::string& text, const std::string& command) = 0;
        // "Dogenerováno!", or that the file was complete already, in the information box.
        void reportCompletion(run::Completion completion) final { showInformation(texts::completionText(completion)); }
        // The error report; true when the user chose to go on.
        virtual bool showErrorReport(const ErrorReportText& text) = 0;
        // Closing during a run; true when the user chose to stop it.
        virtual bool askToStopTheRun() = 0;
        // Before a run writes an existing file over in place: the question
        // (inPlaceQuestionText), true when the user chose to go on.
        virtual bool askToWriteInPlace(const std::string& question) = 0;
        // At the end, when another program holds the old file open: the
        // question (openInAnotherProgramQuestionText), true to try again.
        virtual bool askToTryReplacingAgain(const std::string& question) = 0;
        // The window goes away and the program ends with this exit code.
        virtual void finishProgram(int exitCode) = 0;
        // A run has come to its end (done, failed or stopped by the user): a
        // window the user has left asks to be looked at again.
        virtual void askForAttention() = 0;
        // Nothing more of this run is shown outside the window (the taskbar).
        virtual void runEnded() = 0;
    };

    explicit WindowRun(Window& window);
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // The click: one whole run, unless one is already running.
    void start();
    // The user closes the window: true when it may close now. During a run
    // the run either finishes its file first or, if the user chooses to stop
    // it, stops on a whole line; the program ends after it either way. Every
    // close during a run asks, so that the user may still stop a run they
    // first chose to let finish.
    bool closeRequested();
    // The session ends: a run stops on a whole line without a question.
    void sessionEnds();
    bool running() const { return m_running; }
    // The signal (SIGTERM, SIGINT, SIGHUP; on Windows the console's or the
    // session's end) that asked a run to stop, 0 while none has. While one has,
    // the window closes every box and dialog it shows, so that the run stops
    // on a whole line and the program ends with the signal's status.
    int pendingSignal() const;
    // For a program that must end at once in the middle of a run, for
    // `signal` (the display's connection is gone; on Windows the session ends
    // while a box waits): ends the file being written on a whole line and says
    // what standard error says then, the interruption and the command that
    // completes the file. Empty when no run has begun a file or it is complete.
    std::string endTheRunAtOnce(int signal) const;

private:
    Window& m_window;
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_asking = false;
    run::ProgressThrottle m_progressThrottle{std::chrono::milliseconds(30)};
    // The running run's guard, while there is one.
    platform::InterruptionGuard* m_interruptions = nullptr;
    RunSoFar m_soFar;
};

} // namespace windowrules

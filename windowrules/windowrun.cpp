#include "windowrun.h"

#include "command/resumecommand.h"
#include "run/abruptend.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>

namespace windowrules {

namespace {

// The window as the run sees it: its progress reports thinned by the throttle.
class ThrottledWindow : public run::RunFrontEnd {
public:
    ThrottledWindow(WindowRun::Window& window, run::ProgressThrottle& throttle, RunSoFar& soFar)
        : m_window(window)
        , m_throttle(throttle)
        , m_soFar(soFar)
    {
    }

    std::optional<run::OutputTarget> askOutputTarget() override
    {
        m_soFar.target = m_window.askOutputTarget();
        return m_soFar.target;
    }
    int readLength() override
    {
        m_soFar.length = m_window.readLength();
        return m_soFar.length;
    }
    void setStartEnabled(bool enabled) override { m_window.setStartEnabled(enabled); }
    void reportProgress(std::int64_t index, std::int64_t total) override
    {
        m_soFar.index = index;
        m_soFar.total = total;
        // The first line written is shown however recently the reservation was.
        if (std::exchange(m_reserving, false))
            m_throttle.restart();
        if (m_throttle.shouldShow(index, total)) {
            m_window.reportProgress(index, total);
            m_lastAnswered = Clock::now();
        } else if (const Clock::time_point now = Clock::now(); now - m_lastAnswered >= kAnswerInterval) {
            // Between repaints the window still answers: a screen reader asks
            // it back on every change it hears, and waits for each answer.
            m_window.stayLive();
            m_lastAnswered = now;
        }
    }
    void reportCompletion(run::Completion completion) override
    {
        m_soFar.complete = true;
        m_window.askForAttention();
        m_window.showInformation(texts::completionText(completion)
                                 + (m_soFar.endNote.empty() ? std::string() : "\n\n" + m_soFar.endNote));
    }
    void reportOtherNamesKept(const std::filesystem::path& file, std::uint64_t otherNames) override
    {
        addEndNote(texts::otherNamesKeptText(file, otherNames));
    }
    bool confirmWritingInPlace(const std::filesystem::path& file, platform::InPlaceReason why) override
    {
        return m_window.askToWriteInPlace(inPlaceQuestionText(file, why));
    }
    bool tryReplacingAgain(const std::filesystem::path& file) override
    {
        return m_window.askToTryReplacingAgain(openInAnotherProgramQuestionText(file));
    }
    void reportLeftoversRemoved(const std::vector<std::filesystem::path>& removed) override
    {
        addEndNote(texts::leftoversRemovedText(removed));
    }
    void reportSyncing(std::int64_t index, std::int64_t total) override { m_window.reportSyncing(index, total); }
    void stayLive() override { m_window.stayLive(); }
    void reportReserving(std::uint64_t done, std::uint64_t total) override
    {
        m_reserving = true;
        if (m_throttle.shouldShow(std::int64_t(done), std::int64_t(total)))
            m_window.reportReserving(done, total);
    }

private:
    void addEndNote(const std::string& note)
    {
        m_soFar.endNote += (m_soFar.endNote.empty() ? "" : "\n\n") + note;
    }

    using Clock = run::ProgressThrottle::Clock;
    static constexpr Clock::duration kAnswerInterval = std::chrono::milliseconds(10);

    WindowRun::Window& m_window;
    run::ProgressThrottle& m_throttle;
    RunSoFar& m_soFar;
    Clock::time_point m_lastAnswered = Clock::now();
    bool m_reserving = false;
};

} // namespace

WindowRun::WindowRun(Window& window)
    : m_window(window)
{
}

void WindowRun::start()
{
    if (m_running)
        return;
    m_running = true;
    bool goOn = true;
    bool failed = false;
    // A signal that came while a box or the save dialog was open, not while lines were written.
    int signalOutsideWriting = 0;
    run::RunResult result;
    try {
        // A signal to end the program (the session ends, say) stops the run on a whole line first.
        platform::InterruptionGuard interruptions;
        m_interruptions = &interruptions;
        run::RunOptions options;
        options.stopRequest = &interruptions.request();
        m_progressThrottle.restart();
        m_soFar = {};
        ThrottledWindow throttled(m_window, m_progressThrottle, m_soFar);
        result = run::runGeneration(throttled, options);
        m_interruptions = nullptr;
        if (result.status != run::RunResult::Status::Interrupted) {
            signalOutsideWriting = std::max(0, interruptions.request().load());
            // "Zastavit" answered while the disk took the last data came after the
            // last line: the file is complete, and the window closes as asked.
            if (interruptions.request().load() == platform::kStopAskedByUser)
                m_closeRequested = true;
        }
    } catch (const std::exception& error) {
        // The error report pumps events while the guard is already gone.
        m_interruptions = nullptr;
        failed = true;
        m_window.askForAttention();
        goOn = m_window.showErrorReport(errorReportText(error));
    }
    m_running = false;
    m_window.runEnded();

    if (signalOutsideWriting != 0) {
        m_window.finishProgram(platform::exitStatusForSignal(signalOutsideWriting));
        return;
    }
    if (result.status == run::RunResult::Status::Interrupted) {
        // Standard error keeps the command, also where the clipboard may not.
        std::fputs(interruptionReport(result).c_str(), stderr);
        std::fflush(stderr);
        if (result.stopSignal == platform::kStopAskedByUser) {
            m_window.askForAttention();
            m_window.showStopped(stoppedText(result), command::resumeCommand(result));
            m_window.finishProgram(0);
            return;
        }
        m_window.finishProgram(platform::exitStatusForSignal(result.stopSignal));
        return;
    }
    if (!goOn || m_closeRequested)
        m_window.finishProgram(failed ? 1 : 0);
}

bool WindowRun::closeRequested()
{
    if (!m_running)
        return true;
    // A run that has ended, complete or failed, its end box still open: there
    // is nothing to stop, and the program ends once the box is closed.
    if (m_soFar.complete || !m_interruptions) {
        m_closeRequested = true;
        return false;
    }
    // A run that already stops (the session ends, a signal, "Zastavit") ends the program itself.
    if (m_asking || m_interruptions->request().load() != 0)
        return false;
    m_asking = true;
    const bool stop = m_window.askToStopTheRun();
    m_asking = false;
    if (stop && m_interruptions)
        m_interruptions->requestStop(platform::kStopAskedByUser);
    else if (!stop)
        m_closeRequested = true;
    return false;
}

std::string WindowRun::endTheRunAtOnce(int signal) const
{
    if (!m_running || !m_soFar.target || m_soFar.target->standardOutput || m_soFar.length == 0 || m_soFar.complete)
        return std::string();
    run::RunResult result;
    result.status = run::RunResult::Status::Interrupted;
    result.stopSignal = signal;
    result.target = *m_soFar.target;
    result.length = m_soFar.length;
    result.count = m_soFar.total;
    if (const std::optional<run::EndedAtOnce> ended = run::endTheWritingNow()) {
        result.lines = ended->lines;
        result.lastFile = ended->lastFile;
        result.unfinished = ended->unfinished;
        return interruptionReport(result);
    }
    // Space is set aside, a resumed file's kept part is compared, or a failure was reported:
    // no lines are being added to the file.
    result.lines = m_soFar.index;
    result.lastFile = result.target.path;
    return completionCommandReport(result);
}

int WindowRun::pendingSignal() const
{
    const int request = m_interruptions ? m_interruptions->request().load() : 0;
    return request > 0 ? request : 0;
}

void WindowRun::sessionEnds()
{
    if (m_interruptions)
        m_interruptions->requestStop(SIGTERM);
}

} // namespace windowrules

#pragma once

#include "desktopnotification.h"
#include "launcherentry.h"
#include "sessioninhibitor.h"

#include "windowrules/accessiblepace.h"
#include "windowrules/windowrun.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ScreenReaderNotice;
class SpinEdit;

namespace Ui {
class TfmrMain;
}

// The program's window. A generation run happens inside btnGenerateClick on
// this thread; the window stays live because progress reports pump events.
class TfmrMain : public QWidget, private windowrules::WindowRun::Window {
    Q_OBJECT

public:
    explicit TfmrMain(QWidget* parent = nullptr);
    ~TfmrMain() override;

    void btnGenerateClick();
    void sLenChange();
    void UpdateStats();
    void UpdateProgress(qint64 index, qint64 total);
    // Ends a run that writes on a whole line for a program that must end at once (see WindowRun::endTheRunAtOnce).
    std::string endTheRunAtOnce(int signal) const { return m_run.endTheRunAtOnce(signal); }

signals:
    // The program should end with this exit code (the window was closed
    // during a run, or the user chose to end it in the error report).
    void endProgram(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the dialog until it is cancelled or names a file in a folder that exists.
    std::optional<std::filesystem::path> askConfirmedPath(QFileDialog& dialog);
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

    // Message boxes titled with the application's name, wide enough to show that title.
    void widenToTitle(QMessageBox& box);
    // A question with a button that acts and one that refrains, the default,
    // which Escape presses too; true when the user chose to act.
    bool askWithTwoButtons(QMessageBox::Icon icon, const QString& question, const QString& name, const char* act,
                           const char* refrain);
    // A box at the end of a run, as exec() shows it; where another program's
    // window is active, without taking the focus from it.
    int execAtTheEndOfARun(QMessageBox& box);
    // Scales the form's positions and sizes with the font, as dialog units do.
    void scaleToFont();
    void centreOnPrimaryScreen();
    // Rejects every box and dialog that is open: a signal asks the program to end.
    void closeWaitingDialogs();
    // The bar (here and on the taskbar) for a position, without pumping events.
    // The bar at a position; true when a screen reader is told of it now.
    bool showPosition(qint64 index, qint64 total);
    // The progress label with a text, sized to it.
    // The progress label's text; its name for a screen reader too when `tell`.
    void showProgressLabel(const std::string& text, bool tell);
    // The bar and the label for a position, without pumping events.
    void showProgress(qint64 index, qint64 total);

    std::unique_ptr<Ui::TfmrMain> ui;

public:
    QPushButton* const btnGenerate;
    QLabel* const lblProgress;
    QLabel* const lblStats;
    QLabel* const lblLengt;
    QProgressBar* const pbStatus;
    QFileDialog* const dlgSave;
    SpinEdit* const sLen;

private:
    QString m_decimalSeparator;
    // The file the previous run wrote, which the next save dialog offers.
    std::filesystem::path m_lastFile;
    bool m_shownOnce = false;
    bool m_centredByFrame = false;
    LauncherEntry m_launcherEntry;
    // How often a screen reader hears of the progress.
    windowrules::AccessiblePace m_accessiblePace;
    bool m_urgent = false;
    ScreenReaderNotice* const m_syncingNotice;
    // The calls that reach the window's thread from elsewhere: a screen
    // reader's questions come so, over D-Bus, and input and repaints do not.
    class CallCounter : public QObject {
    public:
        std::uint64_t count() const { return m_calls; }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        std::uint64_t m_calls = 0;
    };
    CallCounter m_callsFromOutside;
    // While a run's end waits for the user to come back to the window: its
    // box is shown only then, so that it takes no keyboard from another program.
    QEventLoop* m_waitingForTheUser = nullptr;
    DesktopNotification* const m_endNotice;
    SessionInhibitor* const m_sessionWait;
    // While a run lasts: a signal then closes every box (closeWaitingDialogs).
    QTimer* const m_signalWatch;
    windowrules::WindowRun m_run{*this};
};

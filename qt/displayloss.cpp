#include "displayloss.h"

#include "platform/interruption.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::function<std::string()>& reporter()
{
    static std::function<std::string()> report;
    return report;
}

QtMessageHandler previousHandler = nullptr;
std::atomic<bool> displayLost{false};

// The warnings of Qt's xcb and Wayland plugins just before they end the process.
bool saysTheDisplayIsLost(const QString& message)
{
    return message.contains(QLatin1String("X11 connection broke"))
        || message.contains(QLatin1String("Wayland connection broke"))
        || message.contains(QLatin1String("Wayland connection experienced a fatal error"));
}

// On the thread of the window and its run: the run's file ends on a whole
// line, standard error says so, and the program ends. Without a run it ends
// as Qt would have.
[[noreturn]] void endOnTheWindowsThread()
{
    const std::string report = reporter() ? reporter()() : std::string();
    if (report.empty())
        ::_exit(1);
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    // The file ends on a whole line and its bytes are the kernel's: nothing of the window is left to end in order.
    ::_exit(platform::exitStatusForSignal(SIGHUP));
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (!saysTheDisplayIsLost(message) || !reporter())
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        endOnTheWindowsThread();
    // Wayland's connection is read on a thread of its own, which Qt ends the
    // process from as soon as this returns: it waits instead, while the
    // window's thread, at its next event, ends the run and the program.
    if (!displayLost.exchange(true))
        QMetaObject::invokeMethod(application, [] { endOnTheWindowsThread(); }, Qt::QueuedConnection);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

void reportWhenTheDisplayIsLost(std::function<std::string()> report)
{
    reporter() = std::move(report);
    previousHandler = qInstallMessageHandler(onQtMessage);
}

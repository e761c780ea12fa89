#include "displayloss.h"

#include "platform/interruption.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

std::function<std::string()>& reporter()
{
    static std::function<std::string()> report;
    return report;
}

QtMessageHandler previousHandler = nullptr;

// The warnings of Qt's xcb and Wayland plugins just before they end the process.
bool saysTheDisplayIsLost(const QString& message)
{
    return message.contains(QLatin1String("X11 connection broke"))
        || message.contains(QLatin1String("Wayland connection broke"))
        || message.contains(QLatin1String("Wayland connection experienced a fatal error"));
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (!saysTheDisplayIsLost(message) || !reporter())
        return;
    const std::string report = reporter()();
    if (report.empty())
        return;
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    // The file ends on a whole line and its bytes are the kernel's: nothing of the window is left to end in order.
    ::_exit(platform::exitStatusForSignal(SIGHUP));
}

} // namespace

void reportWhenTheDisplayIsLost(std::function<std::string()> report)
{
    reporter() = std::move(report);
    previousHandler = qInstallMessageHandler(onQtMessage);
}

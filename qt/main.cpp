/*
 * Starts the window program, or answers on the console when no window is wanted or possible.
 * Arguments are read first, then the display is checked, and only then is QApplication created,
 * since Qt would abort without a display. After that come the number format, icon and
 * translations, then the window with its handler for a lost display, and the event loop, whose
 * exit code becomes the program's.
 */
#include "tfmrmain.h"

#include "displaycheck.h"
#include "displayloss.h"
#include "windowarguments.h"

#include "command/version.h"
#include "platform/standardstreams.h"
#include "windowrules/clilocation.h"
#include "windowrules/windowtexts.h"
#include "texts/sizetext.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kHelp =
    "Použití: kombinace [--help] [--version]\n"
    "Otevře okno Generátor kombinací: pro délku 8 až 32 ukáže, kolik kombinací znaků „I“ a „l“\n"
    "dává a jak velký bude jejich soubor, a zapíše je do souboru, který zvolíte.\n"
    "Bez okna je zapíše kombinace-cli (kombinace-cli --help).\n"
    "\n"
    "  -h, --help     vypíše tuto nápovědu\n"
    "  -V, --version  vypíše verzi programu\n";

// --help and --version answer on standard output, without a display and without a window.
int answerWithoutWindow(WindowArguments::Action action)
{
    // Any action but Help prints the version; main passes only these two.
    if (action == WindowArguments::Action::Help)
        std::fputs(kHelp, stdout);
    else
        std::printf("kombinace %s\n", command::kVersion);
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; it then ends
    // the program with 2, as refused arguments do.
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
    platform::openClosedStandardStreams();
    const WindowArguments arguments = readWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (arguments.action) {
    case WindowArguments::Action::Help:
    case WindowArguments::Action::Version:
        return answerWithoutWindow(arguments.action);
    case WindowArguments::Action::Refuse:
        std::fprintf(stderr, "kombinace: %s\n", arguments.refusal.c_str());
        return 2;
    case WindowArguments::Action::OpenWindow:
        break;
    }
    windowrules::nameTheCliInCommands();
    if (!displayAvailable()) {
        std::fputs("kombinace: není k dispozici žádný displej (DISPLAY ani WAYLAND_DISPLAY, nebo na DISPLAY neběží "
                   "X server), okno nelze otevřít.\n"
                   "Bez okna zapíše kombinace kombinace-cli, například: kombinace-cli 10 vystup.txt\n",
                   stderr);
        return 1;
    }

    QApplication application(argc, argv);
    // The desktop knows the window as the application of its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("kombinace"));
    // Sizes in the error reports in the locale's number form.
    texts::setNumberFormat(texts::numberFormatOfEnvironment());
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kombinace-%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(icon);

    // Qt's own dialog texts in the user's language, where Qt ships them.
    QTranslator qtTranslator;
    // For a Czech locale this finds qtbase_cs.qm. installTranslator keeps only the pointer, so the
    // translator has to live as long as the event loop runs. If nothing loads, Qt's built-in
    // English texts stay.
    if (qtTranslator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtTranslator);

    // Declared after the application, so that the window is destroyed before it, as Qt requires of
    // widgets.
    TfmrMain fmrMain;
    QObject::connect(&fmrMain, &TfmrMain::endProgram, &application, &QCoreApplication::exit);
    // Runs on the window's thread when the connection to the display breaks. An empty report is
    // passed on unchanged, without the heading, because emptiness is what makes the program end
    // with status 1 instead of the status for SIGHUP.
    reportWhenTheDisplayIsLost([&fmrMain] {
        const std::string report = fmrMain.endTheRunAtOnce(SIGHUP);
        return report.empty() ? report : std::string(windowrules::kDisplayLostReport) + "\n" + report;
    });
    fmrMain.show();
    return application.exec();
}

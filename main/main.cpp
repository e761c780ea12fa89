/*
 * Starts the window program. It first makes sure that a display can be reached, then sets up the
 * application, its icon and Qt's translation, shows the main window and runs the event loop. The
 * window ends the program through its endProgram signal, whose value becomes the exit status.
 */
#include "tfmrmain.h"

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
#include "displaycheck.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Without any display, or with a DISPLAY whose server is gone, Qt would
// abort with a message about platform plugins.
bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // getenv gives null for an unset variable, which std::string cannot be built from; unset and
    // empty count as the same here.
    const auto valueOf = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Either variable is enough without trying a connection; QT_QPA_PLATFORM may choose a platform
    // that needs no display, such as offscreen.
    if (!valueOf("WAYLAND_DISPLAY").empty() || !valueOf("QT_QPA_PLATFORM").empty())
        return true;
    const std::string display = valueOf("DISPLAY");
    return !display.empty() && xServerAnswers(display);
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before QApplication, whose constructor is what aborts without a display.
    if (!displayAvailable()) {
        std::fputs("kombinace: není k dispozici žádný displej (DISPLAY ani WAYLAND_DISPLAY, nebo na DISPLAY neběží "
                   "X server), okno nelze otevřít.\n"
                   "Bez okna zapíše kombinace kombinace-cli, například: kombinace-cli 10 vystup.txt\n",
                   stderr);
        return 1;
    }

    QApplication application(argc, argv);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kombinace-%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(icon);

    // Qt's own dialog texts in the user's language, where Qt ships them.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtTranslator);

    TfmrMain fmrMain;
    // exit() makes exec() below return the signal's value.
    QObject::connect(&fmrMain, &TfmrMain::endProgram, &application, &QCoreApplication::exit);
    fmrMain.show();
    return application.exec();
}

#include "tfmrmain.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// Without any display Qt would abort with a message about platform plugins.
bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    if (!displayAvailable()) {
        std::fputs("kombinace: není k dispozici žádný displej (DISPLAY ani WAYLAND_DISPLAY), okno nelze otevřít.\n"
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
    QObject::connect(&fmrMain, &TfmrMain::endProgram, &application, &QCoreApplication::exit);
    fmrMain.show();
    return application.exec();
}

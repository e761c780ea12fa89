#include "tfmrmain.h"

#include "displaycheck.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[])
{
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
    QObject::connect(&fmrMain, &TfmrMain::endProgram, &application, &QCoreApplication::exit);
    fmrMain.show();
    return application.exec();
}

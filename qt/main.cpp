#include "tfmrmain.h"

#include "displaycheck.h"

#include "command/version.h"
#include "texts/sizetext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>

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
int answerWithoutWindow(const char* option)
{
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        std::fputs(kHelp, stdout);
    else
        std::printf("kombinace %s\n", command::kVersion);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
    for (int k = 1; k < argc; ++k) {
        for (const char* option : {"--help", "-h", "--version", "-V"}) {
            if (std::strcmp(argv[k], option) == 0)
                return answerWithoutWindow(option);
        }
    }
    if (!displayAvailable()) {
        std::fputs("kombinace: není k dispozici žádný displej (DISPLAY ani WAYLAND_DISPLAY, nebo na DISPLAY neběží "
                   "X server), okno nelze otevřít.\n"
                   "Bez okna zapíše kombinace kombinace-cli, například: kombinace-cli 10 vystup.txt\n",
                   stderr);
        return 1;
    }

    QApplication application(argc, argv);
    // What Qt's own options (-style, -platform, …) leave: the window takes no other.
    QCommandLineParser parser;
    if (!parser.parse(application.arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString what = parser.errorText().isEmpty()
            ? QStringLiteral("Nečekaný argument „%1“.").arg(parser.positionalArguments().value(0))
            : parser.errorText();
        std::fprintf(stderr, "kombinace: %s Nápověda: kombinace --help\n", what.toLocal8Bit().constData());
        return 2;
    }
    // Sizes in the error reports in the locale's number form.
    texts::setNumberFormat(texts::numberFormatOfEnvironment());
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

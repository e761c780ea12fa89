// One generation run through the real window, offscreen: the save dialog is
// answered with FOLDER and NAME, the completion box with OK. Prints on
// standard error the time of the run itself, from the moment the button goes
// disabled (the dialog has returned) to the moment the completion box shows.
// Usage: windowrun LENGTH FOLDER NAME
#include "modalhelper.h"
#include "spinedit.h"
#include "tfmrmain.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class RunClock : public QObject {
public:
    explicit RunClock(QWidget* button) { button->installEventFilter(this); }
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled())
            clock.start();
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: windowrun LENGTH FOLDER NAME\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int length = std::atoi(argv[1]);

    QObject answers;
    TfmrMain window;
    window.dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    window.dlgSave->setDirectory(QString::fromLocal8Bit(argv[2]));
    window.sLen->setValue(length);
    window.show();

    RunClock run(window.btnGenerate);
    qint64 runTime = -1;
    QString completion;
    answerSaveDialog(&answers, QString::fromLocal8Bit(argv[3]));
    whenModal<QMessageBox>(&answers, [&](QMessageBox* box) {
        runTime = run.clock.nsecsElapsed();
        completion = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window.btnGenerate->click();
    std::fprintf(stderr, "window run: %.6f s\n", double(runTime) / 1e9);
    return completion == QStringLiteral("Dogenerováno!") ? 0 : 1;
}

// One generation run through the real window, offscreen: the save dialog is
// answered with FOLDER and NAME, the completion box with OK. Prints on
// standard error the time of the run itself, from the moment the button goes
// disabled (the dialog has returned) to the moment the completion box shows.
// Usage: windowrun LENGTH FOLDER NAME
#include "spinedit.h"
#include "tfmrmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

// Answers the modal dialogs as they come: the save dialog with the file, the
// completion box with OK, noting when it showed and what it said.
class Answers : public QObject {
public:
    Answers(QString file, QElapsedTimer& runClock)
        : m_file(std::move(file))
        , m_runClock(runClock)
    {
        connect(&m_poll, &QTimer::timeout, this, &Answers::answer);
        m_poll.start(1);
    }
    qint64 runTime = -1;
    QString completion;

private:
    // The completion box of a window that is not the active one (offscreen,
    // nothing is) waits without being modal.
    static QMessageBox* shownBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            modal = shownBox();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(m_file);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            runTime = m_runClock.nsecsElapsed();
            completion = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    }
    QString m_file;
    QElapsedTimer& m_runClock;
    QTimer m_poll;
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

    TfmrMain window;
    window.dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    window.dlgSave->setDirectory(QString::fromLocal8Bit(argv[2]));
    window.sLen->setValue(length);
    window.show();

    RunClock run(window.btnGenerate);
    Answers answers(QDir(QString::fromLocal8Bit(argv[2])).filePath(QString::fromLocal8Bit(argv[3])), run.clock);
    window.btnGenerate->click();
    std::fprintf(stderr, "window run: %.6f s\n", double(answers.runTime) / 1e9);
    return answers.completion == QStringLiteral("Dogenerováno!") ? 0 : 1;
}

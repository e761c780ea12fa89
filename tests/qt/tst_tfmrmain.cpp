/*
 * Drives the real main window with mouse clicks, key presses and raised signals, then checks its
 * widgets, its message boxes and the bytes of the files it writes. The usual order is to build a
 * window, queue the answers to the dialogs that will come, click the generate button, and check.
 * The answers have to be queued first, because the dialogs open inside the click and the checks
 * right after it rely on the run being over. What a box showed is recorded in a shared object, and
 * a wish to end the program is seen as a signal with an exit code.
 */
#include "modalhelper.h"
#include "spinedit.h"
#include "tfmrmain.h"
#include "common/testfiles.h"

#include "combination/lines.h"
#include "run/generationrun.h"

#include <QLabel>
#include <QProgressBar>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace testfiles;

namespace {

// The statistics label for the lengths the tests use, with a full stop.
QString statsFor(int length)
{
    // The number of combinations is two to the power of the length, so length 8 gives 256 and
    // length 13 gives 8192. A length without a case gets a text that matches no label, so the
    // comparison fails and shows what is lacking.
    switch (length) {
    case 8: return "Počet kombinací: 256,\r\nPřibližná velikost: 0.00 MB";
    case 10: return "Počet kombinací: 1024,\r\nPřibližná velikost: 0.02 MB";
    case 11: return "Počet kombinací: 2048,\r\nPřibližná velikost: 0.04 MB";
    case 13: return "Počet kombinací: 8192,\r\nPřibližná velikost: 0.17 MB";
    default: return "no statistics written down for this length";
    }
}

// The next widget after `from` in the tab order that is not part of it.
QWidget* nextFocusStop(QWidget* from)
{
    // A spin box contains a line edit that has its own place in the focus chain, so descendants
    // are stepped over. The chain is a ring: the loop ends at `from` itself when nothing else is
    // in it.
    QWidget* next = from->nextInFocusChain();
    while (next != from && from->isAncestorOf(next))
        next = next->nextInFocusChain();
    return next;
}

// Runs an action when the generate button goes disabled: the run has started.
class RunStartWatcher : public QObject {
public:
    // An empty action is allowed; the watcher then only records the changes. Qt drops an event
    // filter when the filter object is destroyed, so the watcher must stay alive until the click
    // has returned.
    RunStartWatcher(QWidget* button, std::function<void()> action)
        : m_action(std::move(action))
    {
        button->installEventFilter(this);
    }
    // The button's states in the order they came. One full run gives {false, true}; an empty list
    // shows that no run ever began.
    QList<bool> enabledChanges;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event after the state has changed, so isEnabled() already gives the new
        // state. The cast holds because the filter is installed on a QWidget only.
        if (event->type() == QEvent::EnabledChange) {
            const bool enabled = static_cast<QWidget*>(watched)->isEnabled();
            enabledChanges << enabled;
            // The action waits for the next turn of the event loop, so it does not run in the
            // middle of the call that disables the button. It therefore depends on events being
            // processed while the run goes on.
            if (!enabled && m_action)
                QTimer::singleShot(0, m_action);
        }
        // False passes the event on, so the button still reacts to its own change.
        return false;
    }

private:
    std::function<void()> m_action;
};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The spy needs a finished window to connect to, and the object handed to the answer helpers
// outlives the window.
struct Window {
    QObject answers;
    TfmrMain window;
    // The first argument of each recorded signal is the exit code. A count of 0 means that the
    // program was not asked to end.
    QSignalSpy endRequests{&window, &TfmrMain::endProgram};

    Window()
    {
        // A native dialog may live outside Qt's widgets, where the tests could not find it, read
        // it or type into it.
        window.dlgSave->setOption(QFileDialog::DontUseNativeDialog);
        window.show();
        window.activateWindow();
        // Keyboard focus takes effect only in an active window, and many tests set the focus or
        // send keys.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // The click is delivered directly, not posted, so this returns only after the button's handler
    // has. Any dialog opened by the handler must already have its answer waiting.
    void clickGenerate() { QTest::mouseClick(window.btnGenerate, Qt::LeftButton); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name and the ending _data runs
// before it and supplies rows, and the test then runs once for each row with a window of its own.
class TestTfmrMain : public QObject {
    Q_OBJECT

private slots:
    void layoutAndFirstState()
    {
        Window fixture;
        TfmrMain& w = fixture.window;
        QCOMPARE(w.windowTitle(), QString("Generátor kombinací"));
        QCOMPARE(w.size(), QSize(320, 147));
        // Equal minimum and maximum sizes are what fixes the window's size; the flags below only
        // take the buttons away.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(w.lblLengt->pos(), QPoint(16, 24));
        // Alt+D and Alt+G: the letters are underlined, the names read without the mark.
        QCOMPARE(w.lblLengt->text(), QString("&Délka kombinací:"));
        // The underlined letter of a label works only through its buddy: without this link Alt+D
        // would not reach the spin box.
        QCOMPARE(w.lblLengt->buddy(), static_cast<QWidget*>(w.sLen));
        QCOMPARE(w.sLen->geometry(), QRect(256, 14, 50, 26));
        QCOMPARE(w.sLen->minimum(), 8);
        QCOMPARE(w.sLen->maximum(), 32);
        QCOMPARE(w.sLen->value(), 10);
        QCOMPARE(w.sLen->text(), QString("10"));
        QCOMPARE(w.lblStats->pos(), QPoint(16, 63));
        // The statistics show from the start, not the label's design text.
        QCOMPARE(w.lblStats->text(), statsFor(10));
        QCOMPARE(w.btnGenerate->geometry(), QRect(231, 54, 75, 25));
        QCOMPARE(w.btnGenerate->text(), QString("&Generuj"));
        QVERIFY(w.btnGenerate->isEnabled());
        // Neither default nor auto-default: Enter must not start a run from another widget. The
        // button reacts to Enter only when it has the focus, which enterPressesTheFocusedButton
        // checks.
        QVERIFY(!w.btnGenerate->isDefault());
        QVERIFY(!w.btnGenerate->autoDefault());
        QCOMPARE(w.pbStatus->geometry(), QRect(8, 96, 304, 20));
        QCOMPARE(w.pbStatus->minimum(), 0);
        QCOMPARE(w.pbStatus->maximum(), 100);
        QCOMPARE(w.pbStatus->value(), 0);
        QVERIFY(!w.pbStatus->isTextVisible());
        QCOMPARE(w.lblProgress->pos(), QPoint(8, 120));
        QCOMPARE(w.lblProgress->text(), QString("Flákám se"));
        // The spin box's own line edit is not counted as a stop, so one Tab has to lead from the
        // length to the button.
        QCOMPARE(nextFocusStop(w.sLen), w.btnGenerate);

        QCOMPARE(w.dlgSave->windowTitle(), QString("Kam to mám naklopit"));
        QCOMPARE(w.dlgSave->nameFilters(), QStringList{"Textový soubory (*.txt)"});
        QCOMPARE(w.dlgSave->acceptMode(), QFileDialog::AcceptSave);
        // The dialog must not ask about an existing file by itself; wholeRun relies on this when
        // it writes the same file twice.
        QVERIFY(w.dlgSave->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(w.dlgSave->testOption(QFileDialog::HideNameFilterDetails));
        QCOMPARE(fixture.endRequests.count(), 0);
    }

    // A title bar that Qt draws itself offers maximize whatever the flags say
    // (Weston): the window keeps its one size.
    void aMaximizeRequestIsUndone()
    {
        Window fixture;
        TfmrMain& w = fixture.window;
        for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
            // The new state may pass through the window system and be undone only in a later
            // event, so the check below polls for up to five seconds instead of looking once.
            w.setWindowState(state);
            QTRY_VERIFY_WITH_TIMEOUT(!(w.windowState() & state), 5000);
            QCOMPARE(w.size(), QSize(320, 147));
        }
    }

    // One step up from the starting value 10 gives 11, so the label must show 2048 combinations.
    void anArrowFillsTheStatistics()
    {
        Window fixture;
        fixture.window.sLen->setFocus();
        QTest::keyClick(fixture.window.sLen, Qt::Key_Up);
        QCOMPARE(fixture.window.lblStats->text(), statsFor(11));
        // The text contains a line break, so the label has to be tall enough for two lines.
        QVERIFY(fixture.window.lblStats->height() > 16);
    }

    // Going down to 9 and up again returns to 10 with a text that was built by the value changes,
    // not the one set at the start.
    void statisticsFollowTheLocale()
    {
        Window fixture;
        fixture.window.sLen->setFocus();
        QTest::keyClick(fixture.window.sLen, Qt::Key_Down);
        QTest::keyClick(fixture.window.sLen, Qt::Key_Up);
        const QString separator = QLocale::system().decimalPoint();
        // statsFor() writes a full stop, so it is swapped for the system's separator here. Tests
        // that compare with statsFor() directly hold only where that separator is a full stop.
        QCOMPARE(fixture.window.lblStats->text(), statsFor(10).replace(".", separator));
        // Under a Czech locale the whole text is also compared with a fixed literal, which does
        // not depend on the replacement above.
        if (QLocale::system().language() == QLocale::Czech)
            QCOMPARE(fixture.window.lblStats->text(), QString("Počet kombinací: 1024,\r\nPřibližná velikost: 0,02 MB"));
    }

    // The first row types a name without an extension and expects .txt to be added. The second has
    // spaces and accented letters and already ends in .txt, so it must stay exactly as typed.
    void wholeRun_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("8, name without extension") << 8 << "out" << "out.txt";
        QTest::newRow("11, Czech name") << 11 << "výstup žluťoučký.txt" << "výstup žluťoučký.txt";
    }
    void wholeRun()
    {
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.sLen->setValue(length);
        w.dlgSave->setDirectory(folder.path());
        // No action is given, since only the record of the button's states is wanted.
        RunStartWatcher watcher(w.btnGenerate, {});
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, typed);
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();

        QVERIFY(contents(folder.filePath(written)) == referenceFile(length));
        // The shift is done in 64 bits. Length 8 gives 256, so the label must end at 256 of 256;
        // the single arg() call fills both places marked %1.
        const qint64 count = qint64(1) << length;
        QCOMPARE(w.lblProgress->text(), QString("Položka %1 z %1").arg(count));
        QCOMPARE(w.pbStatus->maximum(), int(count));
        QCOMPARE(w.pbStatus->value(), int(count));
        QVERIFY(w.btnGenerate->isEnabled());
        // Disabled once and enabled once: the button stays off for the whole run and is given back
        // exactly one time.
        QCOMPARE(watcher.enabledChanges, QList<bool>({false, true}));
        QVERIFY(box->shown);
        QCOMPARE(box->text, QString("Dogenerováno!"));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->title, QCoreApplication::applicationName());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(fixture.endRequests.count(), 0);

        // The next dialog opens at the file just written, offered without its
        // extension; the offer confirmed as it stands replaces that file without asking.
        auto openedWith = std::make_shared<QString>();
        // Cutting the file to 5 bytes makes the second comparison mean something: if the second
        // run wrote nothing, the good content of the first run would otherwise still be there and
        // pass.
        QFile::resize(folder.filePath(written), 5);
        // For "out.txt" this gives "out". Confirming that offer must lead to the same file again,
        // so the extension has to be added a second time.
        const QString offered = QFileInfo(written).completeBaseName();
        answerSaveDialog(&fixture.answers, offered, openedWith);
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();
        QCOMPARE(*openedWith, folder.filePath(offered));
        QVERIFY(contents(folder.filePath(written)) == referenceFile(length));
    }

    // Cancelling must leave the button, label and bar untouched, yet the folder the user had
    // reached is remembered for the next dialog.
    void cancelChangesNothing()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("inner"));
        Window fixture;
        TfmrMain& w = fixture.window;
        w.dlgSave->setDirectory(folder.path());
        RunStartWatcher watcher(w.btnGenerate, {});
        // The user goes into a folder and cancels there.
        whenModal<QFileDialog>(&fixture.answers, [&](QFileDialog* dialog) {
            dialog->setDirectory(folder.filePath("inner"));
            dialog->reject();
        });
        fixture.clickGenerate();
        QVERIFY(w.btnGenerate->isEnabled());
        // The button was never disabled, so no run was started, not even one that ended at once.
        QVERIFY(watcher.enabledChanges.isEmpty());
        QCOMPARE(w.lblProgress->text(), QString("Flákám se"));
        QCOMPARE(w.pbStatus->value(), 0);
        QCOMPARE(w.pbStatus->maximum(), 100);
        QVERIFY(!QApplication::activeModalWidget());
        // The dialog went with its answer (one that stayed would go on watching
        // its folders), and the next one opens where it was left.
        QCOMPARE(w.findChildren<QFileDialog*>(), QList<QFileDialog*>{w.dlgSave});
        auto openedWith = std::make_shared<QString>();
        answerSaveDialog(&fixture.answers, QString(), openedWith);
        fixture.clickGenerate();
        // The dialog was cancelled in "inner", so the next one has to open there and not in the
        // folder set at the start.
        QCOMPARE(QDir(*openedWith).absolutePath(), folder.filePath("inner"));
    }

    // A name in a folder that does not exist is said, and the dialog comes again.
    void aNameInAMissingFolderIsSaidAndAskedAgain()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.dlgSave->setDirectory(folder.path());
        RunStartWatcher watcher(w.btnGenerate, {});
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "missing/out.txt");
        // The answer for the second save dialog is queued from the box's callback, which keeps the
        // order: save dialog, box, save dialog.
        answerNextBoxWithKey(&fixture.answers, box, QKeySequence(Qt::Key_Return),
                             [&] { answerSaveDialog(&fixture.answers, QString()); });
        fixture.clickGenerate();
        QVERIFY(box->shown);
        QCOMPARE(box->text, "Složka " + folder.filePath("missing") + " neexistuje. Zvolte jinou.");
        // Neither the bad name nor the second dialog may start a run, so the button's state never
        // changes. The check below adds that the missing folder is not created on the user's
        // behalf.
        QVERIFY(watcher.enabledChanges.isEmpty());
        QVERIFY(!QFileInfo::exists(folder.filePath("missing")));
    }

    // A dangling link cannot be followed to a new file; /dev/full takes no bytes.
    void errorReports_data()
    {
        // An empty folder stands for the temporary one, and an end code of -1 means that no
        // request to end is expected. Ok goes on with the program, while Cancel ends it with exit
        // code 1.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("endCode");
        QTest::newRow("access denied, go on") << "" << "dangling.txt" << "Access denied." << int(QMessageBox::Ok) << -1;
        QTest::newRow("disk full, go on") << "/dev" << "full" << "Disk Full." << int(QMessageBox::Ok) << -1;
        QTest::newRow("disk full, end") << "/dev" << "full" << "Disk Full." << int(QMessageBox::Cancel) << 1;
    }
    void errorReports()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(int, endCode);
        QTemporaryDir temporary;
        // The link points into a folder that does not exist, so opening it for writing cannot
        // create the target. It is made for every row, though only the first one uses it.
        QVERIFY(QFile::link(temporary.filePath("missing/target.txt"), temporary.filePath("dangling.txt")));
        const QString directory = folder.isEmpty() ? temporary.path() : folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        // Length 20 means 1048576 lines. The label checked near the end must not claim that all of
        // them were written.
        w.sLen->setValue(20);
        w.dlgSave->setDirectory(directory);
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, name);
        answerNextBox(&fixture.answers, box, QMessageBox::StandardButton(answer));
        // Read before the click, because the refused run is compared with exactly this state.
        const QString progressBefore = w.lblProgress->text();
        const int barBefore = w.pbStatus->value();
        fixture.clickGenerate();
        // A run refused before its first line leaves the progress as it was.
        if (message == "Access denied.") {
            QCOMPARE(w.lblProgress->text(), progressBefore);
            QCOMPARE(w.pbStatus->value(), barBefore);
        }

        QVERIFY(box->shown);
        QCOMPARE(box->text, message);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->buttons, QMessageBox::Ok | QMessageBox::Cancel);
        const QString path = QDir(directory).filePath(name);
        // The details are the path, a line break and then a reason. The size check below wants at
        // least one character after the break, so an empty reason fails.
        QVERIFY2(box->informativeText.startsWith(path + "\n"), qPrintable(box->informativeText));
        QVERIFY(box->informativeText.size() > path.size() + 1);
        QVERIFY(w.btnGenerate->isEnabled());
        QVERIFY(w.lblProgress->text() != QString("Položka 1048576 z 1048576"));
        if (endCode < 0) {
            QCOMPARE(fixture.endRequests.count(), 0);
            QVERIFY(w.isVisible());
        } else {
            // The first call to first() takes the first recorded signal, the second its first
            // argument, the exit code.
            QCOMPARE(fixture.endRequests.count(), 1);
            QCOMPARE(fixture.endRequests.first().first().toInt(), endCode);
        }
    }

    // The run must keep the length it started with: the file and the progress belong to 12, while
    // the spin box and the statistics move on to 13.
    void aLengthChangeDuringARunRefreshesOnlyTheStatistics()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.sLen->setValue(12);
        w.dlgSave->setDirectory(folder.path());
        // This runs once the button is disabled, so the key press arrives in the middle of the run
        // and not before the length is read.
        RunStartWatcher watcher(w.btnGenerate, [&w] {
            w.sLen->setFocus();
            QTest::keyClick(w.sLen, Qt::Key_Up);
        });
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "out.txt");
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();
        QCOMPARE(w.sLen->value(), 13);
        QCOMPARE(w.lblStats->text(), statsFor(13));
        QVERIFY(contents(folder.filePath("out.txt")) == referenceFile(12));
        // Two to the power of 12 is 4096; a run that picked up the new length would end at 8192.
        QCOMPARE(w.lblProgress->text(), QString("Položka 4096 z 4096"));
    }

    // Closing during a run asks whether to stop it. Going on (the default,
    // also Escape) lets the run finish its file; the program ends after it.
    void closingDuringARunAndGoingOn_data()
    {
        // The exit code follows the result of the run that was allowed to go on: 0 after a
        // complete file, 1 after a failed write.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("endCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("the run succeeds") << "out.txt" << 0 << "Dogenerováno!";
        QTest::newRow("the run fails") << "full" << 1 << "Disk Full.";
    }
    void closingDuringARunAndGoingOn()
    {
        QFETCH(QString, name);
        QFETCH(int, endCode);
        QFETCH(QString, message);
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.sLen->setValue(16);
        // Together with the name "full" this gives /dev/full, where writing fails; the good row
        // writes to the temporary folder.
        w.dlgSave->setDirectory(endCode == 0 ? folder.path() : QString("/dev"));
        bool visibleAfterClose = false;
        RunStartWatcher watcher(w.btnGenerate, [&w, &visibleAfterClose] {
            w.close();
            // Taken right after close() returns. The window must still be there at this point and
            // be hidden only after the run, as the last check of this test shows.
            visibleAfterClose = w.isVisible();
        });
        auto question = std::make_shared<SeenBox>();
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, name);
        // The final box is watched for only after the question has been answered. Both are message
        // boxes, so watching for both at once could mix them up.
        answerNextBoxWithKey(&fixture.answers, question, QKeySequence(Qt::Key_Escape),
                             [&fixture, box] { answerNextBox(&fixture.answers, box, QMessageBox::Ok); });
        fixture.clickGenerate();
        QCOMPARE(question->text, QString("Generování ještě neskončilo. Zastavit ho? Soubor pak nebude úplný."));
        // Button order differs between platforms, so the texts are sorted before the comparison;
        // the ampersand sorts ahead of the letters.
        question->buttonTexts.sort();
        QCOMPARE(question->buttonTexts, QStringList({"&Zastavit", "Pokračovat"}));
        QCOMPARE(question->defaultButton, QString("Pokračovat"));
        QCOMPARE(question->escapeButton, QString("Pokračovat"));
        QVERIFY(visibleAfterClose);
        QCOMPARE(box->text, message);
        if (endCode == 0)
            QVERIFY(contents(folder.filePath(name)) == referenceFile(16));
        QCOMPARE(fixture.endRequests.count(), 1);
        QCOMPARE(fixture.endRequests.first().first().toInt(), endCode);
        QVERIFY(!w.isVisible());
    }

    // "Zastavit" (Alt+Z) stops the run on a whole line, says how to complete
    // the file, and ends the program with exit code 0. The box's "Kopírovat
    // příkaz" (Alt+K) puts the command on the clipboard and leaves the box
    // open; its text can be selected.
    void closingDuringARunAndStopping()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        // Length 22 means 4194304 lines, enough for the run to be still writing when the question
        // is answered.
        w.sLen->setValue(22);
        w.dlgSave->setDirectory(folder.path());
        RunStartWatcher watcher(w.btnGenerate, [&w] { w.close(); });
        auto question = std::make_shared<SeenBox>();
        auto stopped = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "stopped.txt");
        // A known text goes onto the clipboard first, so finding the command there later proves
        // that the button put it there.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // The values are shared pointers because the callbacks that fill them are copied and
        // called later, inside the click.
        auto copied = std::make_shared<QString>();
        auto openAfterCopying = std::make_shared<bool>(false);
        auto selectable = std::make_shared<bool>(false);
        answerNextBoxWithButton(&fixture.answers, question, "&Zastavit", [&fixture, stopped, copied, openAfterCopying, selectable] {
            whenModal<QMessageBox>(&fixture.answers, [stopped, copied, openAfterCopying, selectable](QMessageBox* box) {
                // Recorded before any button is pressed, so the text and the buttons are those the
                // user sees first.
                recordBox(box, *stopped);
                *selectable = box->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QString("&Kopírovat příkaz")) {
                        stopped->clickedShortcut = button->shortcut();
                        button->click();
                    }
                }
                *copied = QApplication::clipboard()->text();
                *openAfterCopying = box->isVisible();
                // Read again after the copy button was clicked, because these details speak of the
                // command being on the clipboard.
                stopped->informativeText = box->informativeText();
                // The box is still open after copying, so it has to be closed here or the click on
                // the generate button would not return.
                box->button(QMessageBox::Ok)->click();
            });
        });
        fixture.clickGenerate();
        QCOMPARE(question->clickedShortcut, QKeySequence(Qt::ALT | Qt::Key_Z));
        const QString path = folder.filePath("stopped.txt");
        const QByteArray bytes = contents(path);
        // Something was written, but not everything: a run that went on to its end would exceed
        // the upper bound.
        QVERIFY(bytes.size() > 0 && bytes.size() < 100000000);
        QVERIFY(bytes.endsWith("\r\n"));
        const QByteArray whole = referenceFile(22);
        // The cut file must be an exact beginning of the full output. That is what makes it
        // possible to complete it later.
        QVERIFY(whole.startsWith(bytes));
        // Each line ends with one line feed, so counting them gives the number of lines the
        // message has to name.
        const qint64 lines = bytes.count('\n');
        QCOMPARE(stopped->text, QString("Generování zastaveno. Soubor %1 není úplný (řádků: %2 z 4194304).\n"
                                        "Dokončíte ho příkazem: kombinace-cli --resume 22 %1")
                                    .arg(path)
                                    .arg(lines));
        QCOMPARE(stopped->buttonTexts, QStringList({"OK", "&Kopírovat příkaz"}));
        QCOMPARE(*copied, QString("kombinace-cli --resume 22 %1").arg(path));
        QCOMPARE(stopped->informativeText, QString("Příkaz je ve schránce a také na standardním chybovém výstupu; ve "
                                                   "schránce zůstane i po skončení programu jen tam, kde ji drží "
                                                   "správce schránky."));
        QCOMPARE(stopped->clickedShortcut, QKeySequence(Qt::ALT | Qt::Key_K));
        QVERIFY(*openAfterCopying);
        QVERIFY(*selectable);
        QCOMPARE(fixture.endRequests.count(), 1);
        QCOMPARE(fixture.endRequests.first().first().toInt(), 0);

        // The command it names completes the file.
        run::RunResult resumed;
        // A front end without a window: it supplies the file and the length 22, and ignores
        // progress and completion. That lets the engine be run directly on the file that was cut
        // short.
        struct Resume : run::RunFrontEnd {
            std::filesystem::path path;
            std::optional<run::OutputTarget> askOutputTarget() override
            {
                return run::OutputTarget{path, false, true};
            }
            int readLength() override { return 22; }
            void setStartEnabled(bool) override {}
            void reportProgress(std::int64_t, std::int64_t) override {}
            void reportCompletion(run::Completion) override {}
        } resume;
        // Set from outside, since a local struct cannot use the variables of the function around
        // it. Inside the struct, `path` means its own member.
        resume.path = pathOf(path);
        QCOMPARE(run::runGeneration(resume).status, run::RunResult::Status::Completed);
        QVERIFY(contents(path) == whole);
    }

    // The boxes are at least as wide as their title with a title bar's icon and buttons.
    void messageBoxesShowTheirWholeTitle()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.sLen->setValue(8);
        w.dlgSave->setDirectory(folder.path());
        auto done = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "out.txt");
        answerNextBox(&fixture.answers, done, QMessageBox::Ok);
        fixture.clickGenerate();
        QCOMPARE(done->text, QString("Dogenerováno!"));
        // With a title 200 pixels wide, for example, the box has to be at least 320 wide.
        QVERIFY2(done->width >= done->titleWidth + 120, qPrintable(QString::number(done->width)));

        // A second window with its own answer object, so nothing queued for the first can reach
        // the error box. The box for a failed write is built with other buttons and an icon, so
        // its width is checked separately.
        Window second;
        second.window.dlgSave->setDirectory("/dev");
        auto error = std::make_shared<SeenBox>();
        answerSaveDialog(&second.answers, "full");
        answerNextBox(&second.answers, error, QMessageBox::Ok);
        second.clickGenerate();
        QCOMPARE(error->text, QString("Disk Full."));
        QVERIFY2(error->width >= error->titleWidth + 120, qPrintable(QString::number(error->width)));
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        Window fixture;
        TfmrMain& w = fixture.window;
        QVERIFY(!w.btnGenerate->isDefault());
        // The button is not a default button, so without the focus these keys would not reach it.
        w.btnGenerate->setFocus();
        auto opened = std::make_shared<QString>();
        answerSaveDialog(&fixture.answers, QString(), opened);
        QTest::keyClick(w.btnGenerate, Qt::Key(key));
        // The helper fills this in when the save dialog opens, so a text here proves that the key
        // pressed the button.
        QVERIFY(!opened->isEmpty());
    }

    // A run refused before its first line wrote nothing: the label and the bar
    // still show what the run before it did, and the error box says why.
    void aRefusedRunLeavesTheProgressAsItWas()
    {
        QTemporaryDir folder;
        // As in errorReports, the link leads into a folder that does not exist, so the second run
        // is refused when it opens the file.
        QVERIFY(QFile::link(folder.filePath("missing/target.txt"), folder.filePath("dangling.txt")));
        Window fixture;
        TfmrMain& w = fixture.window;
        w.dlgSave->setDirectory(folder.path());
        auto done = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "out.txt");
        answerNextBox(&fixture.answers, done, QMessageBox::Ok);
        fixture.clickGenerate();
        // The first run has to reach the end, or the same check after the refused run would prove
        // nothing.
        QCOMPARE(w.pbStatus->value(), w.pbStatus->maximum());

        auto error = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "dangling.txt");
        answerNextBox(&fixture.answers, error, QMessageBox::Ok);
        fixture.clickGenerate();
        QCOMPARE(error->text, QString("Access denied."));
        QCOMPARE(w.pbStatus->value(), w.pbStatus->maximum());
        // The starting length 10 gives 1024 lines; this text is left over from the first run.
        QCOMPARE(w.lblProgress->text(), QString("Položka 1024 z 1024"));
    }

    // The form grows with the font: nothing is clipped, nothing overlaps and
    // everything stays inside the window from 8 to 16 pt.
    void theLayoutScalesWithTheFont_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("8 pt") << 8;
        QTest::newRow("11 pt") << 11;
        QTest::newRow("16 pt") << 16;
    }
    void theLayoutScalesWithTheFont()
    {
        QFETCH(int, points);
        const QFont original = QApplication::font();
        QFont font = original;
        font.setPointSize(points);
        // The font has to be set before the window is built, because the layout is checked as it
        // comes out of the constructor. The inner block destroys the window before the old font is
        // put back.
        QApplication::setFont(font);
        {
            TfmrMain w;
            // The longest texts the form must hold: two to the power of 32 is 4294967296, a count
            // of ten digits, shown twice in the progress label.
            w.UpdateProgress(qint64(4294967296), qint64(4294967296));
            w.sLen->setValue(32);
            w.UpdateStats();
            const QList<QWidget*> parts{w.lblLengt, w.sLen, w.lblStats, w.btnGenerate, w.pbStatus, w.lblProgress};
            const QRect client = w.rect();
            for (QWidget* part : parts) {
                QVERIFY2(client.contains(part->geometry()), qPrintable(part->objectName()));
                // A button's size hint holds the style's least width; its text is checked below.
                QVERIFY2(part->width() >= part->sizeHint().width() || part == w.pbStatus || part == w.btnGenerate,
                         qPrintable(part->objectName() + " is clipped"));
                QVERIFY2(part->height() >= part->minimumSizeHint().height(), qPrintable(part->objectName()));
                // Each part is compared with every other one; the first condition skips the
                // comparison of a part with itself.
                for (QWidget* other : parts)
                    QVERIFY2(part == other || !part->geometry().intersects(other->geometry()),
                             qPrintable(part->objectName() + " overlaps " + other->objectName()));
            }
            const QFontMetrics metrics(w.btnGenerate->font());
            // Measured without the ampersand, which only marks the underlined letter and takes no
            // room. The added 12 and 6 pixels leave space around the text.
            QVERIFY(w.btnGenerate->width() >= metrics.horizontalAdvance("Generuj") + 12);
            QVERIFY(w.btnGenerate->height() >= metrics.height() + 6);
        }
        QApplication::setFont(original);
    }

    // The end of the session (SIGTERM, SIGHUP) during a run: the file ends on
    // a whole line and the program ends with the signal's exit status.
    void aSignalEndsTheRunOnAWholeLine()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.sLen->setValue(22);
        w.dlgSave->setDirectory(folder.path());
        // raise() delivers the signal to this very process in the middle of the run. The process
        // has to survive it for the checks below to run at all.
        RunStartWatcher watcher(w.btnGenerate, [] { std::raise(SIGTERM); });
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "cut.txt");
        // An answer is queued although no box is expected. If one did appear it would be closed
        // and recorded, and the check on `shown` would fail instead of the test hanging.
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();
        QVERIFY(!box->shown);
        QCOMPARE(fixture.endRequests.count(), 1);
        // The usual shell convention of 128 plus the signal number: SIGTERM is 15, so the status
        // is 143.
        QCOMPARE(fixture.endRequests.first().first().toInt(), 128 + SIGTERM);
        const QByteArray bytes = contents(folder.filePath("cut.txt"));
        // At least the first block of lines, far from all of the output's 150 MB.
        QVERIFY(bytes.size() > 100000 && bytes.size() < 100000000);
        QVERIFY(bytes.endsWith("\r\n"));
        QVERIFY(referenceFile(22).startsWith(bytes));
    }

    // SIGTERM, SIGINT or SIGHUP while a box or the save dialog waits for an
    // answer: every box closes and the program ends with the signal's status;
    // a run that is writing stops on a whole line first.
    void aSignalWhileABoxWaitsEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("waiting");
        // Three signals in three situations give nine rows, each named after the signal and the
        // dialog that is waiting.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            for (const char* waiting : {"the save dialog", "the end box", "the stop question"})
                QTest::addRow("%s, %s", strsignal(signal), waiting) << signal << QString(waiting);
        }
    }
    void aSignalWhileABoxWaitsEndsTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(QString, waiting);
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        // The question only appears while a run is writing, so that case needs a long run of
        // 16777216 lines. For the other two, 256 lines are enough.
        w.sLen->setValue(waiting == "the stop question" ? 24 : 8);
        w.dlgSave->setDirectory(folder.path());
        const auto raiseIt = [signal](QDialog*) { std::raise(signal); };
        // Only the stop question needs a watcher. It is held out here because it must live past
        // the block that creates it, until the click is over.
        std::unique_ptr<RunStartWatcher> closer;
        if (waiting == "the save dialog") {
            whenModal<QDialog>(&fixture.answers, raiseIt);
        } else {
            answerSaveDialog(&fixture.answers, "out.txt");
            if (waiting == "the stop question")
                closer = std::make_unique<RunStartWatcher>(w.btnGenerate, [&w] { w.close(); });
            // A box, not the save dialog (a dialog too), which the answer above
            // may still be typing into when this watch looks.
            whenModal<QMessageBox>(&fixture.answers, [signal](QMessageBox*) { std::raise(signal); });
        }
        QElapsedTimer clock;
        clock.start();
        fixture.clickGenerate();
        // The click returns only when every dialog has closed and the run has stopped, so the time
        // limit shows that the signal was acted on promptly.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
        QCOMPARE(fixture.endRequests.count(), 1);
        // SIGHUP is 1, SIGINT 2 and SIGTERM 15, so the rows expect 129, 130 and 143.
        QCOMPARE(fixture.endRequests.first().first().toInt(), 128 + signal);
        QVERIFY(!waitingDialog<QDialog>());
        const QByteArray bytes = contents(folder.filePath("out.txt"));
        // What must be on disk depends on the moment of the signal: no file before a name was
        // given, the complete file once the end box is up, and whole lines from the beginning
        // while the run was still writing.
        if (waiting == "the save dialog")
            QVERIFY(!QFile::exists(folder.filePath("out.txt")));
        else if (waiting == "the end box")
            QVERIFY(bytes == referenceFile(8));
        else
            QVERIFY(bytes.endsWith("\r\n") && referenceFile(24).startsWith(bytes));
    }

    // A named pipe whose reader leaves: an error to report, not the program's end.
    void aPipeWhoseReaderLeftIsReported()
    {
        QTemporaryDir folder;
        const QByteArray fifo = QFile::encodeName(folder.filePath("pipe"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Opening a pipe for reading waits for a writer, and opening it for writing waits for a
        // reader, so the reader needs its own thread. It takes at most 1000 bytes and closes the
        // pipe when the lambda ends.
        std::thread reader([fifo] {
            QFile pipe(QString::fromLocal8Bit(fifo));
            if (pipe.open(QIODevice::ReadOnly))
                pipe.read(1000);
        });
        Window fixture;
        TfmrMain& w = fixture.window;
        // Length 24 gives far more output than a pipe can buffer, so the run is still writing when
        // the reader has gone.
        w.sLen->setValue(24);
        w.dlgSave->setDirectory(folder.path());
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "pipe");
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();
        // Joined before any check: a failed check returns at once, and destroying a thread that
        // was not joined ends the whole process.
        reader.join();
        QCOMPARE(box->text, QString("Disk Full."));
        // The reason is the system's own text for EPIPE, the error for writing to a pipe without a
        // reader. By default such a write also raises SIGPIPE, which would end the process before
        // any box appeared.
        QCOMPARE(box->informativeText, folder.filePath("pipe") + "\n" + QString::fromLocal8Bit(strerror(EPIPE)));
        QVERIFY(w.btnGenerate->isEnabled());
    }

    // Alt+D, and every return of the focus but a click, select the whole
    // length: a key typed next gives a new length, never a longer one.
    void theLengthIsSelectedWheneverTheFocusComesBack()
    {
        Window fixture;
        TfmrMain& w = fixture.window;
        QLineEdit* edit = w.sLen->findChild<QLineEdit*>();
        QVERIFY(edit);
        w.sLen->setFocus();
        // Moves the cursor to the end and drops any selection, so the selection found later can
        // only come from the shortcut.
        edit->end(false);
        QVERIFY(!edit->hasSelectedText());
        // The key goes to the window, not the spin box, so it has to work as a shortcut through
        // the label.
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(edit->selectedText(), QString("10"));
        // The selected "10" is replaced as a whole, which leaves "9". With no selection the digit
        // would be added to the old text instead.
        QTest::keyClick(w.sLen, '9');
        QCOMPARE(w.sLen->text(), QString("9"));
        for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::OtherFocusReason,
                                             Qt::TabFocusReason}) {
            // The focus must leave first, since setting it on the widget that already has it sends
            // no event. The line after clears the old selection, so each reason is tested on its
            // own.
            w.btnGenerate->setFocus();
            edit->end(false);
            w.sLen->setFocus(reason);
            QCOMPARE(edit->selectedText(), QString("9"));
        }
        w.btnGenerate->setFocus();
        edit->deselect();
        // After a click the selection must not come back, so that the mouse can place the cursor
        // between the digits.
        w.sLen->setFocus(Qt::MouseFocusReason);
        QVERIFY(!edit->hasSelectedText());
    }

    // The typed 5 lies below the minimum of 8 and stands as unfinished text until the button is
    // clicked. The run must then use 8, the nearest allowed length, and not the 10 from before.
    void typedTextIsTakenBeforeTheRunReadsTheLength()
    {
        QTemporaryDir folder;
        Window fixture;
        TfmrMain& w = fixture.window;
        w.dlgSave->setDirectory(folder.path());
        w.sLen->setFocus();
        w.sLen->selectAll();
        QTest::keyClick(w.sLen, '5');
        auto box = std::make_shared<SeenBox>();
        answerSaveDialog(&fixture.answers, "out.txt");
        answerNextBox(&fixture.answers, box, QMessageBox::Ok);
        fixture.clickGenerate();
        QCOMPARE(w.sLen->text(), QString("8"));
        QCOMPARE(w.lblStats->text(), statsFor(8));
        QVERIFY(contents(folder.filePath("out.txt")) == referenceFile(8));
    }

    // The bar counts in int, which cannot hold two to the power of 31. Totals above 1073741824 are
    // scaled down to that maximum: for length 31 the index is halved, so 2147483000 becomes
    // 1073741500, and for length 32 it is divided by four, so 2147483648 becomes 536870912.
    void theBarFitsTheLongestRuns_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("n30 half") << qint64(536870912) << qint64(1073741824) << 1073741824 << 536870912;
        QTest::newRow("n31 start") << qint64(0) << qint64(2147483648) << 1073741824 << 0;
        QTest::newRow("n31 last stride") << qint64(2147483000) << qint64(2147483648) << 1073741824 << 1073741500;
        QTest::newRow("n32 middle") << qint64(2147483648) << qint64(4294967296) << 1073741824 << 536870912;
        QTest::newRow("n32 end") << qint64(4294967296) << qint64(4294967296) << 1073741824 << 1073741824;
    }
    void theBarFitsTheLongestRuns()
    {
        QFETCH(qint64, index);
        QFETCH(qint64, total);
        QFETCH(int, maximum);
        QFETCH(int, value);
        Window fixture;
        // Called directly, because a real run of this length would write billions of lines. The
        // label must still show the unscaled numbers; only the bar is scaled.
        fixture.window.UpdateProgress(index, total);
        QCOMPARE(fixture.window.pbStatus->maximum(), maximum);
        QCOMPARE(fixture.window.pbStatus->value(), value);
        QCOMPARE(fixture.window.lblProgress->text(), QString("Položka %1 z %2").arg(index).arg(total));
    }
};

// Creates the application object and runs the slots of the class. The include after it is needed
// because a class with Q_OBJECT is declared in a source file, so its generated code has to be
// compiled here.
QTEST_MAIN(TestTfmrMain)
#include "tst_tfmrmain.moc"

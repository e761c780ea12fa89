#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The dialog of type T that waits for an answer: the modal one, or a box
// that the window shows without the focus while it is not the active window.
template <typename T>
T* waitingDialog()
{
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
        return dialog;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Waits for the next dialog of type T and hands it to the handler, from
// inside the dialog's own event loop. The wait ends with its owner at the
// latest, so a dialog that never came cannot be answered by a later test.
template <typename T>
void whenModal(QObject* owner, std::function<void(T*)> handler)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        if (auto* dialog = waitingDialog<T>()) {
            timer->stop();
            timer->deleteLater();
            handler(dialog);
        }
    });
    timer->start();
}

// What a message box showed before it was closed.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The texts of all its buttons, the default one and the one Escape presses.
    QStringList buttonTexts;
    QString defaultButton;
    QString escapeButton;
    int width = 0;
    int titleWidth = 0;
    QKeySequence clickedShortcut;
};

inline void recordBox(QMessageBox* box, SeenBox& seen)
{
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    for (QAbstractButton* button : box->buttons())
        seen.buttonTexts << button->text();
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
    seen.width = box->width();
    seen.titleWidth = box->fontMetrics().horizontalAdvance(seen.title);
}

inline void answerNextBox(QObject* owner, const std::shared_ptr<SeenBox>& seen, QMessageBox::StandardButton answer)
{
    whenModal<QMessageBox>(owner, [seen, answer](QMessageBox* box) {
        recordBox(box, *seen);
        box->button(answer)->click();
    });
}

// Answers the next message box with a key (Escape, say), or by clicking the
// button of a text, and then lets `then` set up the answer to the box after it.
inline void answerNextBoxWithKey(QObject* owner, const std::shared_ptr<SeenBox>& seen, QKeySequence key,
                                 std::function<void()> then = {})
{
    whenModal<QMessageBox>(owner, [seen, key, then](QMessageBox* box) {
        recordBox(box, *seen);
        QTest::keySequence(box, key);
        if (then)
            then();
    });
}

inline void answerNextBoxWithButton(QObject* owner, const std::shared_ptr<SeenBox>& seen, const QString& text,
                                    std::function<void()> then = {})
{
    whenModal<QMessageBox>(owner, [seen, text, then](QMessageBox* box) {
        recordBox(box, *seen);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                seen->clickedShortcut = button->shortcut();
                button->click();
            }
        }
        if (then)
            then();
    });
}

// Types a name into Qt's own save dialog and confirms it with Return, as a
// person would; an empty name cancels. The text the dialog opened with is kept.
inline void answerSaveDialog(QObject* owner, const QString& name, const std::shared_ptr<QString>& openedWith = {})
{
    whenModal<QFileDialog>(owner, [name, openedWith](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        if (openedWith)
            *openedWith = QDir(dialog->directory()).filePath(edit->text());
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // A person types into the name box with the focus on it: the dialog
        // then leaves the name alone when it selects the file it opened at
        // (which it does once it has read its folder).
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 5000);
        edit->selectAll();
        // QTest types ASCII only; other letters arrive as an input method would put them.
        bool ascii = true;
        for (const QChar c : name)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, name);
        else
            edit->insert(name);
        // The completion list can open over the name at any moment and take the
        // Return for itself; a person then closes it and presses Return again.
        for (int attempt = 0; attempt < 50 && dialog->isVisible(); ++attempt) {
            if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible())
                QTest::qWait(20);
        }
        if (dialog->isVisible()) {
            dialog->reject();
            QFAIL("the save dialog did not take the name");
        }
    });
}

#include "spinedit.h"

#include "windowrules/lengthtext.h"

#include <QFocusEvent>
#include <QLineEdit>

SpinEdit::SpinEdit(QWidget* parent)
    : QSpinBox(parent)
{
    // Typing, pasting and undo reach the line edit directly; rewrites made by
    // QAbstractSpinBox itself are silent there and are caught in reportTextChange.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::report);
}

QValidator::State SpinEdit::validate(QString& text, int& position) const
{
    // A pasted text is taken as it would have been typed; what typing refuses is refused.
    const std::optional<std::string> typed = windowrules::lengthTextAsTyped(text.toStdString());
    if (!typed)
        return QValidator::Invalid;
    if (const QString asTyped = QString::fromStdString(*typed); asTyped != text) {
        text = asTyped;
        position = int(asTyped.size());
    }
    switch (windowrules::lengthTextState(*typed)) {
    case windowrules::LengthTextState::Refused:
        return QValidator::Invalid;
    case windowrules::LengthTextState::Unfinished:
        return QValidator::Intermediate;
    case windowrules::LengthTextState::Number:
        break;
    }
    return QValidator::Acceptable;
}

int SpinEdit::valueFromText(const QString& text) const
{
    return windowrules::lengthFromText(text.toStdString(), value());
}

QString SpinEdit::textFromValue(int value) const
{
    return QString::fromStdString(windowrules::lengthText(value));
}

void SpinEdit::stepBy(int steps)
{
    reportTextChange([&] { QSpinBox::stepBy(windowrules::steppedLength(value(), steps) - value()); });
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    reportTextChange([&] { QSpinBox::focusOutEvent(event); });
}

void SpinEdit::focusInEvent(QFocusEvent* event)
{
    QSpinBox::focusInEvent(event);
    // Whatever brings the focus back (Tab, Alt+D, a box that closed, the window
    // active again) selects the length, so that a key typed next replaces it
    // rather than lengthens it; a click places the caret where it is.
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    reportTextChange([&] { QSpinBox::keyPressEvent(event); });
}

template <typename Action>
void SpinEdit::reportTextChange(Action action)
{
    const QString before = lineEdit()->text();
    const int reportsBefore = m_reports;
    action();
    if (m_reports == reportsBefore && lineEdit()->text() != before)
        report();
}

void SpinEdit::report()
{
    ++m_reports;
    emit changed();
}

/*
 * A spin box that reports each change of its text, even while the text is not yet a number. Edits
 * that reach the line edit report through its textChanged signal. Stepping, key presses and loss
 * of focus run inside reportTextChange, which reports a change of text that the signal did not.
 * m_reports tells the two ways apart, so that one change is not reported twice.
 */
#include "spinedit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace {

bool isAllowedCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

// An optional sign and at least one digit; larger numbers saturate.
bool parseInteger(const QString& text, qint64& value)
{
    int position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        negative = text[position++] == u'-';
    if (position == text.size())
        return false;
    constexpr qint64 kSaturation = std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    for (; position < text.size(); ++position) {
        const QChar c = text[position];
        if (c < u'0' || c > u'9')
            return false;
        // Capping at each digit keeps the product far inside qint64 however long the text is.
        magnitude = qMin(kSaturation, magnitude * 10 + (c.unicode() - u'0'));
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent)
    : QSpinBox(parent)
{
    // Typing, pasting and undo reach the line edit directly; rewrites made by
    // QAbstractSpinBox itself are silent there and are caught in reportTextChange.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::report);
}

QValidator::State SpinEdit::validate(QString& text, int&) const
{
    for (const QChar c : text) {
        // Invalid makes the spin box refuse the edit, while Intermediate below lets an empty text
        // or a lone sign stand during typing.
        if (!isAllowedCharacter(c))
            return QValidator::Invalid;
    }
    qint64 value = 0;
    return parseInteger(text, value) ? QValidator::Acceptable : QValidator::Intermediate;
}

int SpinEdit::valueFromText(const QString& text) const
{
    qint64 parsed = 0;
    // A text without a number keeps the current value.
    if (!parseInteger(text, parsed))
        return value();
    // With a maximum of 100, "250" gives 100.
    return int(std::clamp(parsed, qint64(minimum()), qint64(maximum())));
}

QString SpinEdit::textFromValue(int value) const
{
    return QString::number(value);
}

void SpinEdit::stepBy(int steps)
{
    reportTextChange([&] { QSpinBox::stepBy(steps); });
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    reportTextChange([&] { QSpinBox::focusOutEvent(event); });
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
    // An unchanged count means that textChanged stayed silent during the action; only then does
    // the text itself decide.
    if (m_reports == reportsBefore && lineEdit()->text() != before)
        report();
}

void SpinEdit::report()
{
    ++m_reports;
    emit changed();
}

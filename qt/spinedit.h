#pragma once

#include <QSpinBox>

// The length box: out-of-range text reads as the nearest limit while the text
// stays as typed, text that is no number keeps the previous value, and leaving
// the box rewrites the text to the value. changed() follows every change of
// the text made by the user or by that rewrite, never a programmatic setValue().
class SpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    void stepBy(int steps) override;

signals:
    void changed();

protected:
    QValidator::State validate(QString& text, int& position) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <typename Action>
    void reportTextChange(Action action);
    void report();

    int m_reports = 0;
};

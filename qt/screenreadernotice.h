#pragma once

#include <QWidget>

// A notice for a screen reader alone: it takes no room on the screen, and
// each announce shows it anew as a notification, which a screen reader speaks
// wherever the focus is (Qt 6.4 has no live regions that would say a label's
// new text).
class ScreenReaderNotice : public QWidget {
    Q_OBJECT

public:
    explicit ScreenReaderNotice(QWidget* parent);
    void announce(const QString& text);
};

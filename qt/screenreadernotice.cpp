/*
 * Has a text spoken through an empty widget: announce() stores it as the accessible name, then
 * shows the widget, which noticeAccessible exposes as a notification.
 */
#include "screenreadernotice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* noticeAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ScreenReaderNotice") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

ScreenReaderNotice::ScreenReaderNotice(QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = (QAccessible::installFactory(noticeAccessible), true);
    (void)installed;
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ScreenReaderNotice::announce(const QString& text)
{
    setAccessibleName(text);
    if (!QAccessible::isActive())
        return;
    // show() does nothing on a visible widget, so a second notice needs the hide first.
    hide();
    show();
}

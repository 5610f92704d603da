#include "core/notify.h"

#include "core/service_registry.h"

#include <QDebug>

namespace zavod {

using namespace Qt::StringLiterals;

NotificationStyle notificationStyle(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::success:
        return {QColor(0x2E, 0x7D, 0x32), 2500};
    case NotificationKind::error:
        return {QColor(0xC6, 0x28, 0x28), 4000};
    case NotificationKind::info:
        return {QColor(0x27, 0x27, 0x2A), 2500};
    case NotificationKind::warning:
        return {QColor(0x9A, 0x5B, 0x00), 4000};
    }
    return {QColor(0x27, 0x27, 0x2A), 2500};
}

void showNotification(const Notification& notification)
{
    if (NotificationSink* sink = services().find<NotificationSink>()) {
        sink->show(notification);
        return;
    }
    logNotification(notification);
}

void logNotification(const Notification& notification)
{
    qInfo().noquote() << u"Notify: "_s + notification.title + u" \u2014 "_s + notification.message;
}

void notifySuccess(const QString& title, const QString& message)
{
    showNotification({NotificationKind::success, title, message});
}

void notifyError(const QString& title, const QString& message)
{
    showNotification({NotificationKind::error, title, message});
}

void notifyInfo(const QString& title, const QString& message)
{
    showNotification({NotificationKind::info, title, message});
}

void notifyWarning(const QString& title, const QString& message)
{
    showNotification({NotificationKind::warning, title, message});
}

} // namespace zavod

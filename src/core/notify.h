#pragma once

#include "core/notification_sink.h"

#include <QColor>
#include <QString>

namespace zavod {

// How a notification of each kind looks and how long it stays; the toast host reads it.
struct NotificationStyle {
    QColor background;
    int durationMs = 0;
};

NotificationStyle notificationStyle(NotificationKind kind);

// Hands the notification to the registered `NotificationSink`; before one exists (no window
// yet) it is written to the console as "Notify: <title> — <message>" so it is not lost.
void showNotification(const Notification& notification);
// The console form alone, for a sink that has lost its window.
void logNotification(const Notification& notification);

void notifySuccess(const QString& title, const QString& message);
void notifyError(const QString& title, const QString& message);
void notifyInfo(const QString& title, const QString& message);
void notifyWarning(const QString& title, const QString& message);

} // namespace zavod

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

// Names what the error notifications shown while it is open are about: a dialog's action opens
// one for as long as the action runs, and once an attempt succeeds, `succeeded` takes back the
// errors an earlier attempt left, so that a stale refusal does not stay over the result. The
// newest open topic tags each error. UI thread only.
class NotificationTopic {
public:
    explicit NotificationTopic(QString topic);
    ~NotificationTopic();
    NotificationTopic(const NotificationTopic&) = delete;
    NotificationTopic& operator=(const NotificationTopic&) = delete;

    // The newest open topic, or empty.
    static QString current();
    // Withdraws the errors about this topic.
    void succeeded() const;

private:
    QString m_topic;
};

// Takes back the shown or waiting error notifications about `topic`.
void withdrawErrors(const QString& topic);

// A topic of its own for `object` (a dialog): its class and address.
QString topicOf(const void* object, const char* kind);

} // namespace zavod

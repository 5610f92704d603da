#pragma once

#include <QString>

namespace zavod {

enum class NotificationKind { success, error, info, warning };

struct Notification {
    NotificationKind kind = NotificationKind::info;
    QString title;
    QString message;
    // What the notification is about (see `NotificationTopic`), or empty; an error about a topic
    // is withdrawn once that topic's action succeeds.
    QString topic = {};
};

// Where notifications go once a window exists. The UI registers its toast host under this type;
// tests register a recording fake. Without one, notifications are written to the console.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void show(const Notification& notification) = 0;
    // Takes back every shown or waiting error notification about `topic`; by default nothing.
    virtual void withdrawErrors(const QString& topic) { (void)topic; }
};

} // namespace zavod

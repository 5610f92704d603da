#pragma once

#include <QString>

namespace zavod {

enum class NotificationKind { success, error, info, warning };

struct Notification {
    NotificationKind kind = NotificationKind::info;
    QString title;
    QString message;
};

// Where notifications go once a window exists. The UI registers its toast host under this type;
// tests register a recording fake. Without one, notifications are written to the console.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void show(const Notification& notification) = 0;
};

} // namespace zavod

#pragma once

#include "core/notification_sink.h"

#include <QList>

#include <stdexcept>

namespace zavod::test {

// A NotificationSink that keeps every notification it is handed, in order. Set `failNext`
// to make `show` throw, as a broken toast host would.
class RecordingNotificationSink final : public NotificationSink {
public:
    void show(const Notification& notification) override
    {
        if (failNext) {
            throw std::runtime_error("notification sink failed");
        }
        shown.append(notification);
    }
    void withdrawErrors(const QString& topic) override { withdrawn.append(topic); }

    QList<Notification> shown;
    // The topics whose errors were taken back, in order.
    QList<QString> withdrawn;
    bool failNext = false;
};

} // namespace zavod::test

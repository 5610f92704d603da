#pragma once

#include "core/notification_sink.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/users_fixture.h"
#include "support/wait_for.h"

#include <QList>
#include <QString>

namespace zavod::test {

// A fresh pos.db with the services of start-up, a recording notification sink and a scripted
// dialog service, and helpers to sign in.
class ScreensTest : public UsersTest {
public:
    static inline const QString kPassword = QStringLiteral("secret1");

    void SetUp() override;
    void TearDown() override;

    // Signs in as the first-run owner "admin".
    User signInAsOwner();
    // Creates an account with `kPassword` and signs in with it.
    User signInAsNew(const QString& username, UserRole role);

    QList<Notification> notifications() const { return m_sink->shown; }
    // The last notification, or an empty one.
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }
    // The topics whose error notifications were taken back, in order.
    QList<QString> withdrawnTopics() const { return m_sink->withdrawn; }
    ScriptedDialogService& dialogs() { return *m_dialogs; }

private:
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
};

} // namespace zavod::test

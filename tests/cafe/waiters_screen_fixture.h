#pragma once

#include "cafe/lan_server_status.h"
#include "cafe/waiters_controller.h"
#include "cafe_fixture.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

// A phone server as the screens see it: lists and addresses set by the test, refreshes counted.
class FakeLanServer final : public LanServerStatus {
public:
    void refreshNetworkInfo() override { ++refreshes; }

    // A phone signed in as `waiterId`.
    void connectPhone(const QString& waiterId, const QString& address);

    int refreshes = 0;
};

// A fresh database with the café repositories, a recording notification sink, a scripted dialog
// service and a waiters controller (not yet opened), with the owner "admin" signed in.
class WaitersScreenTest : public CafeTest {
public:
    void SetUp() override;
    void TearDown() override;

    WaitersController& controller() { return *m_controller; }

    // Registers a fake phone server; the controller follows it once opened.
    FakeLanServer& startFakeServer();
    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();
    // A waiters row written straight into the table (no bcrypt): enabled unless `active` is
    // false, every permission unless others are given. Returns the record as stored.
    Waiter insertWaiter(const QString& username, const QString& fullName, bool active = true,
        const std::optional<QString>& permissions = std::nullopt,
        const std::optional<QString>& lastLoginAt = std::nullopt);
    // The stored waiter of `id`.
    Waiter storedWaiter(const QString& id);
    // Signs out and in as a new cashier, who may not manage waiters.
    void signInAsCashier();

    QList<Notification> notifications() const { return m_sink->shown; }
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }
    ScriptedDialogService& dialogs() { return *m_dialogs; }

private:
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
    std::unique_ptr<WaitersController> m_controller;
};

} // namespace zavod::test

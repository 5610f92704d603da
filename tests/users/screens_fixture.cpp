/*
 * Extends the users fixture with a recording notification sink and a scripted dialog service,
 * registered after the base set-up, and signs accounts in for the tests.
 */
#include "screens_fixture.h"

#include "core/service_registry.h"
#include "data/seed.h"
#include "support/test_accounts.h"

namespace zavod::test {

void ScreensTest::SetUp()
{
    UsersTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The registry gets the shared pointer; the raw one only gives access to the recording type's
    // own members.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogs.get();
    services().registerPermanent<DialogService>(dialogs);
}

void ScreensTest::TearDown()
{
    // Cleared before the base tear-down, so neither pointer can outlive its service.
    m_sink = nullptr;
    m_dialogs = nullptr;
    UsersTest::TearDown();
}

User ScreensTest::signInAsOwner()
{
    return await(signInKnown(session(), QStringLiteral("admin"), initialOwnerPassword()));
}

User ScreensTest::signInAsNew(const QString& username, UserRole role)
{
    createUser(username, role, kPassword);
    return await(signInKnown(session(), username, kPassword));
}

Notification ScreensTest::lastNotification() const
{
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

} // namespace zavod::test

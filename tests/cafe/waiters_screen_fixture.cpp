/*
 * Builds the surroundings in which the waiters controller is tested. SetUp() registers the
 * recording sink and the scripted dialogs, signs the owner in and only then creates the
 * controller; TearDown() undoes this in reverse, with the controller gone before the base fixture
 * is taken down. The helpers write rows or change the fake server's properties, and the waiting
 * ones run the event loop until the controller's loading flag drops.
 */
#include "waiters_screen_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void FakeLanServer::connectPhone(const QString& waiterId, const QString& address)
{
    QList<ConnectedPhone> phones = connectedPhones.value();
    // The address also fills the field before it, so phones connected with different addresses
    // differ in both.
    phones.append({u"waiter"_s, address, address, QDateTime::currentDateTime(), waiterId, std::nullopt});
    connectedPhones = phones;
}

void WaitersScreenTest::SetUp()
{
    CafeTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The local shared pointer ends with this method, so the raw pointer relies on the registry to
    // keep the sink alive. The dialog service below is held the same way.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogService = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogService.get();
    services().registerPermanent<DialogService>(dialogService);
    await(signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    m_controller = std::make_unique<WaitersController>();
}

void WaitersScreenTest::TearDown()
{
    // Empty when SetUp() did not get as far as creating the controller.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    m_sink = nullptr;
    m_dialogs = nullptr;
    CafeTest::TearDown();
}

FakeLanServer& WaitersScreenTest::startFakeServer()
{
    auto fake = std::make_shared<FakeLanServer>();
    FakeLanServer& server = *fake;
    services().registerPermanent<LanServerStatus>(fake);
    return server;
}

void WaitersScreenTest::openAndLoad()
{
    controller().open();
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

void WaitersScreenTest::settle()
{
    deliverEvents();
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

Waiter WaitersScreenTest::insertWaiter(const QString& username, const QString& fullName, bool active,
    const std::optional<QString>& permissions, const std::optional<QString>& lastLoginAt)
{
    const QString id = newId();
    const QString now = nowIso();
    const QVariantMap values{
        {u"id"_s, id},
        {u"username"_s, username},
        {u"full_name"_s, fullName},
        {u"password_hash"_s, u"$2a$10$notarealhashnotarealhashnotarealhashnotarealhashnot"_s},
        {u"permissions"_s,
            permissions.value_or(waiterPermissionsText(
                WaiterPermissions(allWaiterPermissions().begin(), allWaiterPermissions().end())))},
        {u"last_login_at"_s, lastLoginAt ? QVariant(*lastLoginAt) : QVariant()},
        {u"is_active"_s, active ? 1 : 0},
        {u"created_at"_s, now},
        {u"updated_at"_s, now},
    };
    // The lambda holds its own copy of the values, so it does not depend on this function's
    // locals.
    await(DatabaseService::instance().run([values](Connection& c) { c.insert(u"waiters"_s, values); }));
    return storedWaiter(id);
}

Waiter WaitersScreenTest::storedWaiter(const QString& id)
{
    // An unknown id gives a default waiter rather than a failure, so a test sees empty fields.
    return await(waiters.getById(id)).value_or(Waiter{});
}

void WaitersScreenTest::signInAsCashier()
{
    createUser(u"cashier1"_s, UserRole::cashier, u"secret1"_s);
    await(session().logout());
    await(signInKnown(session(), u"cashier1"_s, u"secret1"_s));
}

Notification WaitersScreenTest::lastNotification() const
{
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

} // namespace zavod::test

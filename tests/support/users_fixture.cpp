/*
 * Runs user, session and audit services over a fresh first-run database, with helpers that block
 * on each task so that a test body reads in sequence. The fixture's stepping clock is current from
 * before the home is made until after it is gone. Changes reach the event recorder through the
 * bus, which deliverEvents pushes along.
 */
#include "support/users_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <algorithm>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// A well-formed bcrypt text that no test secret produces.
const QString kUnmatchableHash = u"$2a$10$"_s + QString(53, u'A');

} // namespace

// Each read moves time on by one millisecond: tick 5 gives 00:00:00.005 and leaves 6 for the next
// caller. Times therefore never tie, and they sort in the order the clock was read.
QDateTime SteppingClock::now() const
{
    static const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return start.addMSecs(m_ticks.fetch_add(1));
}

void UsersTest::SetUp()
{
    // Before the home is made, so that the first-run rows carry this clock's time.
    Clock::setCurrent(&m_clock);
    TempHomeTest::SetUp();
    // Registered after the base set-up, which empties the registry and would drop them.
    m_bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
    m_bus->setDebounceInterval(std::chrono::milliseconds(0));
    m_session = &services().registerPermanent(std::make_shared<SessionService>());
    services().registerPermanent(std::make_shared<AuditService>());
    events.listen(*m_bus);
}

void UsersTest::TearDown()
{
    // The recorder stops and the pointers are cleared before the base teardown empties the
    // registry that holds the bus and session.
    events.stop();
    m_session = nullptr;
    m_bus = nullptr;
    TempHomeTest::TearDown();
    // Last, so that teardown work still has a clock, but before the fixture that owns it is
    // destroyed.
    Clock::setCurrent(nullptr);
}

void UsersTest::deliverEvents()
{
    // A listener may queue a job that emits a further event, so one pass is not enough. Each round
    // flushes the bus, waits out the queued jobs and drains what they posted; the next round
    // delivers what those emitted.
    for (int round = 0; round < 3; ++round) {
        m_bus->flush();
        drainEvents();
        // Jobs run in order, so this one ends after everything the listeners queued before it.
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
}

User UsersTest::createUser(
    const QString& username, UserRole role, const QString& password, const std::optional<QString>& pin)
{
    User user;
    user.id = newId();
    user.username = username;
    user.fullName = username + u" Full"_s;
    user.role = role;
    if (password == kTestPassword && !pin) {
        // Nothing means the account was refused, so the call below lets the repository answer.
        // Another password or a PIN goes there directly.
        if (std::optional<User> made = await(createWithTestPassword(users(), user))) {
            return *std::move(made);
        }
    }
    return await(users().create(user, password, pin));
}

// Writes the row straight into the table, past the repository's checks, audit entry and event, so
// a test can start from an inactive user or a name the rules would refuse.
User UsersTest::insertRawUser(const QString& username, UserRole role, bool active, const QString& fullName)
{
    User user;
    user.id = newId();
    user.username = username;
    user.passwordHash = kUnmatchableHash;
    user.fullName = fullName.isEmpty() ? username : fullName;
    user.role = role;
    user.isActive = active;
    user.createdAt = Clock::current().now().toUTC();
    user.updatedAt = user.createdAt;
    const QVariantMap row = user.toRow();
    await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"users"_s, row); }));
    return user;
}

User UsersTest::owner()
{
    const std::optional<User> found = await(users().findByUsername(u"admin"_s));
    if (!found) {
        throw std::runtime_error("the first-run owner is missing");
    }
    return *found;
}

QList<AuditLogEntry> UsersTest::auditRows(const QString& action)
{
    QList<AuditLogEntry> rows
        = await(services().get<AuditService>().repository().query({.action = action})).items;
    std::reverse(rows.begin(), rows.end());
    return rows;
}

int UsersTest::auditCount()
{
    return await(services().get<AuditService>().repository().query({})).total;
}

ValueRows UsersTest::userRows()
{
    // Ordered by id, so that snapshots from before and after an action can be compared row by row.
    return await(DatabaseService::instance().run(
        [](Connection& c) { return c.rawQuery(u"SELECT * FROM users ORDER BY id"_s); }));
}

} // namespace zavod::test

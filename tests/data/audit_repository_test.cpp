/*
 * Tests the audit trail from logAudit down to the stored rows and back through the repository's
 * queries. The fixture registers an event bus and the audit service, and a recorder listens to the
 * bus, so each test can see both what was stored and what was announced. One test removes the
 * table to see how a failed write is handled. The others compare filters, order and paging with
 * results worked out by hand or by a plain SQL statement.
 */
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "support/event_recorder.h"
#include "support/recording_notification_sink.h"
#include "support/test_environment.h"
#include "users/audit_service.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The registry shares ownership of the bus and the service; the raw pointers are shortcuts that
// are valid once SetUp has run.
class AuditServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since it prepares the environment in which the services are
        // registered. The recorder can start listening only after the bus exists.
        TempHomeTest::SetUp();
        bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
        audit = &services().registerPermanent(std::make_shared<AuditService>());
        events.listen(*bus);
    }

    ChangeEventBus* bus = nullptr;
    AuditService* audit = nullptr;
    test::EventRecorder events;
};

TEST_F(AuditServiceTest, EachRowIsRecordedAndAnnouncedTwice)
{
    // The fields are action, details, entity, entity id and a user name override. Nobody is signed
    // in, so the name falls back to "system" and there is no user id.
    test::await(logAudit({u"product.update"_s, u"Price changed"_s, u"product"_s, u"p1"_s, u"   "_s}));
    const auto page = test::await(audit->repository().query({.action = u"product.update"_s}));
    ASSERT_EQ(page.items.size(), 1);
    const AuditLogEntry& entry = page.items.first();
    EXPECT_EQ(entry.username, u"system"_s); // a blank override is ignored
    EXPECT_FALSE(entry.userId.has_value());
    EXPECT_EQ(entry.details, u"Price changed"_s);
    // A general audit_log.create comes first, then the action's own name; both carry the id of the
    // new row.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0], (DataChangeEvent{DataDomain::audit, u"audit_log.create"_s, entry.id}));
    EXPECT_EQ(events[1], (DataChangeEvent{DataDomain::audit, u"product.update"_s, entry.id}));

    // This override has text in it, so it is used with its outer spaces trimmed.
    test::await(logAudit({u"order.update"_s, std::nullopt, u"order"_s, u"o1"_s, u"  waiter:sam "_s}));
    const auto waiter = test::await(audit->repository().query({.entityId = u"o1"_s}));
    ASSERT_EQ(waiter.items.size(), 1);
    EXPECT_EQ(waiter.items.first().username, u"waiter:sam"_s);
}

TEST_F(AuditServiceTest, AFailedInsertIsLoggedAndSwallowed)
{
    // Opens the database on its own first, so that the failure under test comes from the missing
    // table and not from opening.
    test::await(DatabaseService::instance().database());
    test::await(
        DatabaseService::instance().run([](Connection& c) { c.execute(u"DROP TABLE audit_logs"_s); }));
    auto sink = std::make_shared<test::RecordingNotificationSink>();
    // Registered under the interface type, which is the key the service looks it up by.
    services().registerPermanent<NotificationSink>(sink);
    // Qt's message handler is a plain function pointer, so the lambda cannot capture and needs
    // static storage to write to. Being static, the list has to be cleared for a repeated run.
    static QStringList messages;
    messages.clear();
    auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& msg) { messages << msg; });
    // The await returning normally is itself part of the test: the failed insert must not reach
    // the caller as an exception.
    test::await(logAudit({u"customer.create"_s, u"x"_s, u"customer"_s, u"c1"_s, std::nullopt}));
    // Restored before the first assertion, because a failing ASSERT leaves the function and would
    // keep the handler installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"AuditService.log(\"customer.create\") failed: "_s))
        << messages.first().toStdString();
    // One line of the error, then the frames that led to it.
    const QStringList lines = messages.first().split(u'\n');
    ASSERT_GE(lines.size(), 2) << messages.first().toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"  #0 "_s)) << messages.first().toStdString();
    // No row was stored, so nothing may be announced either.
    EXPECT_TRUE(events.isEmpty());
    // The user hears of it once, however many entries are lost after it.
    test::await(logAudit({u"customer.update"_s, u"x"_s, u"customer"_s, u"c1"_s, std::nullopt}));
    // Two entries were lost, one notification was shown.
    ASSERT_EQ(sink->shown.size(), 1);
    EXPECT_EQ(sink->shown.first().kind, NotificationKind::warning);
    EXPECT_EQ(sink->shown.first().title, u"Audit trail"_s);
}

// The entity filter walks the time index for a common entity and sorts a rare one's rows; the
// entity-id search goes through the entity index entity by entity. Every way must give what the
// plain statement gives, page by page, rows without an entity included.
TEST_F(AuditServiceTest, EntityFilterAndEntityIdSearchGiveThePlainStatementsPages)
{
    test::await(DatabaseService::instance().run([](Connection& c) {
        // One transaction around the inserts; otherwise each of the 400 rows would be committed on
        // its own.
        c.execute(u"BEGIN"_s);
        // Gives 180 "sale", 179 "product", 5 "backup" (0, 97, 194, 291, 388) and 36 rows without
        // an entity, so common, rare and null entities are all present.
        for (int i = 0; i < 400; ++i) {
            const QVariant entity = i % 97 == 0 ? QVariant(u"backup"_s)
                : i % 11 == 0                   ? QVariant()
                : i % 2                         ? QVariant(u"sale"_s)
                                                : QVariant(u"product"_s);
            // 37 and 400 share no factor, so i * 37 % 400 takes each value from 0 to 399 once, and
            // dividing by 8 puts exactly eight rows on each of 50 minutes. Insertion order and
            // time order differ: row 1 lands on minute 37 / 8 = 4.
            c.insert(u"audit_logs"_s,
                {{u"id"_s, u"e%1"_s.arg(i)}, {u"username"_s, u"u"_s}, {u"action"_s, u"x.y"_s},
                    {u"entity"_s, entity}, {u"entity_id"_s, QString::number(i % 7)},
                    // Several rows share a time so that the rowid decides between them.
                    {u"created_at"_s,
                        u"2026-01-01T00:%1:00.000Z"_s.arg((i * 37 % 400) / 8, 2, 10, QChar(u'0'))}});
        }
        c.execute(u"COMMIT"_s);
    }));
    // The yardstick: one statement with the full order and an offset of (page - 1) * 50. The
    // condition is a fixed text from this test, while the value searched for is bound.
    const auto reference = [](const QString& where, const QString& key, int page) {
        return test::await(DatabaseService::instance().run([where, key, page](Connection& c) {
            QStringList ids;
            Result result = c.select(u"SELECT id FROM audit_logs WHERE "_s + where
                    + u" ORDER BY created_at DESC, rowid DESC LIMIT 50 OFFSET ?"_s,
                {key, (page - 1) * 50});
            while (result.next()) {
                ids << result.row().text(0);
            }
            return ids;
        }));
    };
    // Lists of ids are compared as a whole, so a wrong order fails as well as a wrong set.
    const auto idsOf = [](const PagedResult<AuditLogEntry>& page) {
        QStringList ids;
        for (const AuditLogEntry& entry : page.items) {
            ids << entry.id;
        }
        return ids;
    };
    AuditRepository& repo = audit->repository();
    for (const QString& entity : {u"sale"_s, u"product"_s, u"backup"_s, u"user"_s, u"none"_s}) {
        // Five pages run past the end: the 180 inserted "sale" rows fill three pages, leave 30 on
        // the fourth and none on the fifth.
        for (int page = 1; page <= 5; ++page) {
            SCOPED_TRACE((entity + u" page "_s + QString::number(page)).toStdString());
            EXPECT_EQ(idsOf(test::await(repo.query({.entity = entity, .page = page}))),
                reference(u"entity = ?"_s, entity, page));
        }
    }
    // Entity ids run from 0 to 6, so "7" matches none of the inserted rows. Each of the others has
    // 57 or 58, enough for a second, partly filled page.
    for (const QString& id : {u"0"_s, u"3"_s, u"6"_s, u"7"_s}) {
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE((u"id "_s + id + u" page "_s + QString::number(page)).toStdString());
            const auto result = test::await(repo.query({.entityId = id, .page = page}));
            EXPECT_EQ(idsOf(result), reference(u"entity_id = ?"_s, id, page));
            // The total must agree with a separate count, not merely with the rows on the page.
            EXPECT_EQ(result.total, test::await(DatabaseService::instance().run([id](Connection& c) {
                return BaseRepository::count(c, u"audit_logs"_s, u"entity_id = ?"_s, {id});
            })));
        }
    }
}

TEST_F(AuditServiceTest, QueryFiltersExactlyNewestFirstFiftyAPage)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC));
    // Odd numbers are logins, even ones logouts, and the entity id cycles through u0, u1, u2. The
    // clock moves after the entry is written, so from 30 on entry i is stamped i - 30 seconds past
    // noon.
    for (int i = 0; i < 60; ++i) {
        test::await(logAudit({i % 2 ? u"user.login"_s : u"user.logout"_s, std::nullopt, u"user"_s,
            u"u%1"_s.arg(i % 3), std::nullopt}));
        clock->advanceMs(i < 30 ? 0 : 1000); // the first 30 share one time stamp
    }
    AuditRepository& repo = audit->repository();
    // Page 0 is taken as page 1.
    const auto first = test::await(repo.query({.page = 0}));
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.pageSize, 50);
    EXPECT_EQ(first.total, 61); // with the first-run "system.db_created"
    ASSERT_EQ(first.items.size(), 50);
    for (int i = 1; i < first.items.size(); ++i) {
        // Equal neighbours are allowed, because many entries share a time stamp.
        EXPECT_GE(first.items[i - 1].createdAt, first.items[i].createdAt);
    }
    // 61 rows less the 50 on the first page.
    EXPECT_EQ(test::await(repo.query({.page = 2})).items.size(), 11);

    EXPECT_EQ(test::await(repo.query({.entityId = u"u1"_s})).total, 20);
    EXPECT_EQ(test::await(repo.query({.entityId = u"u"_s})).total, 0); // whole ids only
    // Filters combine: of the 20 entries for u0, the odd ones 3, 9, ... 57 are logins, which makes
    // 10.
    EXPECT_EQ(test::await(repo.query({.action = u"user.login"_s, .entityId = u"u0"_s})).total, 10);

    const QDateTime from = QDateTime(QDate(2026, 2, 1), QTime(12, 0, 10), Qt::UTC);
    // Ten seconds past noon is entry 40. From there the logins are 41 to 59, ten of them; up to
    // there they are 1 to 39, twenty. Entry 40 itself is a logout, so neither count depends on
    // whether the bound is included.
    EXPECT_EQ(test::await(repo.query({.action = u"user.login"_s, .from = from})).total, 10);
    EXPECT_EQ(test::await(repo.query({.action = u"user.login"_s, .to = from})).total, 20);
}

} // namespace
} // namespace zavod

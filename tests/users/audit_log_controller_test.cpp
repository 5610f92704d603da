/*
 * Drives the audit log controller as the signed-in owner and checks its observable properties: the
 * filters, the page, the entries, the total and the busy flag. Two parameterised suites cover how
 * filters become a query and when a chosen entity drops the action. The other tests run real
 * queries over entries that are mostly inserted straight into the table; those inserts send no
 * events, so a load has to be asked for. The reload test goes the other way and lets a write
 * through the repository trigger the load by its event.
 */
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "data/database_service.h"
#include "screens_fixture.h"
#include "users/audit_log_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class AuditLogControllerTest : public test::ScreensTest {
public:
    void SetUp() override
    {
        ScreensTest::SetUp();
        signInAsOwner();
        m_controller = std::make_unique<AuditLogController>();
    }

    void TearDown() override
    {
        // The controller goes before the base tears down what it works with; left to the member's
        // own destructor it would outlive TearDown.
        m_controller.reset();
        ScreensTest::TearDown();
    }

    AuditLogController& controller() { return *m_controller; }

    // Waits for a total above zero as well as for not busy, so a check made before the first load
    // has begun cannot pass. It needs at least one audit row in the table, and a failed ASSERT
    // here ends only this helper, not the calling test.
    void openAndLoad()
    {
        controller().open();
        ASSERT_TRUE(
            test::waitFor([this] { return controller().total.value() > 0 && !controller().busy.value(); }));
    }

    // Rows written straight into the table, without events.
    void insertEntries(const QList<AuditLogEntry>& entries)
    {
        QList<QVariantMap> rows;
        for (const AuditLogEntry& entry : entries) {
            rows << entry.toMap();
        }
        // The rows are converted first and captured by value, so the queued job holds its own
        // data, and a single job inserts them all.
        test::await(DatabaseService::instance().run([rows](Connection& c) {
            for (const QVariantMap& row : rows) {
                c.insert(u"audit_logs"_s, row);
            }
        }));
    }

    // The entity is the part of the action before the first dot: "sale.void" gives "sale". Each
    // entry takes its own reading of the clock, so entries built later are newer, which the paging
    // test relies on for its order.
    static AuditLogEntry entry(const QString& action, std::optional<QString> userId, const QString& username,
        std::optional<QString> entityId = std::nullopt)
    {
        AuditLogEntry e;
        e.id = newId();
        e.userId = std::move(userId);
        e.username = username;
        e.action = action;
        e.entity = action.section(u'.', 0, 0);
        e.entityId = std::move(entityId);
        e.createdAt = Clock::current().now().toUTC();
        return e;
    }

    std::unique_ptr<AuditLogController> m_controller;
};

struct QueryCase {
    // Becomes part of the test's name, so it has to be unique in the suite and made of letters and
    // digits.
    const char* name;
    std::function<QCoro::Task<>(AuditLogController&)> apply;
    AuditQuery expected;
};

void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << c.name;
}

const QDateTime kFrom(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC);
const QDateTime kTo(QDate(2026, 2, 28), QTime(23, 59), Qt::UTC);

class AuditLogQuery : public AuditLogControllerTest, public ::testing::WithParamInterface<QueryCase> { };

TEST_P(AuditLogQuery, FiltersMakeTheQueryOfPageOne)
{
    // Starts away from page one, so that the 1 expected below has to come from applying the case.
    controller().page = 4;
    test::await(GetParam().apply(controller()));
    EXPECT_EQ(controller().queryFor(1), GetParam().expected);
    EXPECT_EQ(controller().page.value(), 1);
    AuditQuery third = GetParam().expected;
    third.page = 3;
    EXPECT_EQ(controller().queryFor(3), third);
}

INSTANTIATE_TEST_SUITE_P(Filters, AuditLogQuery,
    ::testing::Values(QueryCase{"none", [](AuditLogController& c) { return c.loadPage(1); }, AuditQuery{}},
        QueryCase{"searchTrimmedAsEntityId", [](AuditLogController& c) { return c.setSearch(u"  abc-1 "_s); },
            AuditQuery{.entityId = u"abc-1"_s}},
        QueryCase{"blankSearchIsNoFilter", [](AuditLogController& c) { return c.setSearch(u"   "_s); },
            AuditQuery{}},
        QueryCase{"user",
            [](AuditLogController& c) {
                return c.setUser(AuditUserOption{u"u-1"_s, u"Sara"_s});
            },
            AuditQuery{.userId = u"u-1"_s}},
        QueryCase{"entityThenItsAction",
            [](AuditLogController& c) -> QCoro::Task<> {
                co_await c.setEntity(u"user"_s);
                co_await c.setAction(u"user.login"_s);
            },
            AuditQuery{.action = u"user.login"_s, .entity = u"user"_s}},
        QueryCase{"dateRange", [](AuditLogController& c) { return c.setDateRange(kFrom, kTo); },
            AuditQuery{.from = kFrom, .to = kTo}},
        QueryCase{"clearedAfterEverything",
            [](AuditLogController& c) -> QCoro::Task<> {
                // Sets each kind of filter used above before clearing, so one that stayed behind
                // would show up in the comparison with an empty query.
                co_await c.setSearch(u"x"_s);
                co_await c.setUser(AuditUserOption{u"u-1"_s, u"Sara"_s});
                co_await c.setEntity(u"user"_s);
                co_await c.setAction(u"user.login"_s);
                co_await c.setDateRange(kFrom, kTo);
                co_await c.clearFilters();
            },
            AuditQuery{}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EntityCase {
    const char* name;
    std::optional<QString> action;
    std::optional<QString> entity;
    std::optional<QString> actionAfter;
};

class AuditEntityChoice : public AuditLogControllerTest, public ::testing::WithParamInterface<EntityCase> { };

// The action is set first, because the choice of entity is what may drop it. "user.login" survives
// the entity "user" but not "user_group", and with no entity the action stays.
TEST_P(AuditEntityChoice, KeepsOnlyAnActionOfTheChosenEntity)
{
    const EntityCase& c = GetParam();
    test::await(controller().setAction(c.action));
    test::await(controller().setEntity(c.entity));
    EXPECT_EQ(controller().entityFilter.value(), c.entity);
    EXPECT_EQ(controller().actionFilter.value(), c.actionAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, AuditEntityChoice,
    ::testing::Values(
        // The stored action of a stock change does not begin with its entity's name.
        EntityCase{"stockMovementDropsStockAdjust", u"stock.adjust"_s, u"stock_movement"_s, std::nullopt},
        EntityCase{"userKeepsUserLogin", u"user.login"_s, u"user"_s, u"user.login"_s},
        EntityCase{"aLongerNameIsAnotherEntity", u"user.login"_s, u"user_group"_s, std::nullopt},
        EntityCase{"noEntityKeepsTheAction", u"sale.void"_s, std::nullopt, u"sale.void"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// Picking the entity drops the action, as in the cases above, but picking the same action again
// afterwards neither clears the entity nor gets dropped itself.
TEST_F(AuditLogControllerTest, AnActionChosenAfterItsEntityKeepsBoth)
{
    test::await(controller().setAction(u"stock.adjust"_s));
    test::await(controller().setEntity(u"stock_movement"_s));
    test::await(controller().setAction(u"stock.adjust"_s));
    EXPECT_EQ(controller().entityFilter.value(), u"stock_movement"_s);
    EXPECT_EQ(controller().actionFilter.value(), u"stock.adjust"_s);
}

TEST_F(AuditLogControllerTest, PagesHoldFiftyEntriesNewestFirst)
{
    QList<AuditLogEntry> many;
    for (int i = 0; i < 120; ++i) {
        many << entry(u"product.update"_s, std::nullopt, u"system"_s, u"p-%1"_s.arg(i));
    }
    insertEntries(many);
    // Counted from the table, since it may hold entries from set-up as well as these 120.
    const int total = auditCount();
    ASSERT_GE(total, 120);

    openAndLoad();
    EXPECT_EQ(controller().total.value(), total);
    ASSERT_EQ(controller().entries.value().size(), 50);
    EXPECT_EQ(controller().entries.value().first().entityId, u"p-119"_s);
    for (int i = 1; i < 50; ++i) {
        EXPECT_GE(controller().entries.value()[i - 1].createdAt, controller().entries.value()[i].createdAt);
    }

    test::await(controller().loadPage(3));
    EXPECT_EQ(controller().page.value(), 3);
    // Two full pages of 50 come before this one; with 122 entries, say, page three holds 22.
    EXPECT_EQ(controller().entries.value().size(), total - 100);

    test::await(controller().loadPage(0));
    EXPECT_EQ(controller().page.value(), 1);
}

TEST_F(AuditLogControllerTest, ARealQueryReturnsOnlyWhatTheFiltersMatch)
{
    insertEntries({entry(u"sale.void"_s, std::nullopt, u"system"_s, u"s-1"_s),
        entry(u"sale.void"_s, std::nullopt, u"system"_s, u"s-2"_s),
        entry(u"sale.create"_s, std::nullopt, u"system"_s, u"s-1"_s)});
    openAndLoad();
    test::await(controller().setAction(u"sale.void"_s));
    EXPECT_EQ(controller().total.value(), 2);
    // The filters combine: s-1 stands in a sale.void and a sale.create row, and only the first
    // passes both.
    test::await(controller().setSearch(u"s-1"_s));
    ASSERT_EQ(controller().total.value(), 1);
    EXPECT_EQ(controller().entries.value().first().entityId, u"s-1"_s);

    // Entity ids match whole: a part of one finds nothing.
    test::await(controller().setAction(std::nullopt));
    test::await(controller().setSearch(u"s-"_s));
    EXPECT_EQ(controller().total.value(), 0);
    EXPECT_TRUE(controller().hasActiveFilter());
}

TEST_F(AuditLogControllerTest, NamesFollowTheAccountsTheEntriesPointTo)
{
    // The four entries cover the ways a name is chosen: a deactivated account still gives its full
    // name, an id without an account falls back to the username stored in the entry, as does an
    // entry without an id, and an empty username is shown as "System".
    const User gone = insertRawUser(u"gina"_s, UserRole::cashier, false, u"Gina Gone"_s);
    const AuditLogEntry byGone = entry(u"sale.create"_s, gone.id, u"gina"_s);
    const AuditLogEntry byRemoved = entry(u"sale.create"_s, u"no-such-id"_s, u"ghost"_s);
    const AuditLogEntry bySystem = entry(u"system.db_created"_s, std::nullopt, u"system"_s);
    const AuditLogEntry byNobody = entry(u"sale.create"_s, std::nullopt, QString());
    insertEntries({byGone, byRemoved, bySystem, byNobody});
    openAndLoad();

    EXPECT_EQ(controller().shownUserName(byGone), u"Gina Gone"_s);
    EXPECT_EQ(controller().shownUserName(byRemoved), u"ghost"_s);
    EXPECT_EQ(controller().shownUserName(bySystem), u"system"_s);
    EXPECT_EQ(controller().shownUserName(byNobody), u"System"_s);

    // The map holds the accounts of the page only.
    test::await(controller().setSearch(u"nothing-matches"_s));
    EXPECT_TRUE(controller().userNames.value().isEmpty());
}

TEST_F(AuditLogControllerTest, UserOptionsAreEveryAccountSortedByNameWithoutRegardToCase)
{
    for (int i = 0; i < 205; ++i) {
        // The username is padded to three digits (u007) and the full name is not (name 7). Every
        // second account is inactive, as the options have to include those too.
        insertRawUser(
            u"u%1"_s.arg(i, 3, 10, QChar(u'0')), UserRole::cashier, i % 2 == 0, u"name %1"_s.arg(i));
    }
    insertRawUser(u"bob"_s, UserRole::cashier, true, u"bob"_s);
    insertRawUser(u"alice"_s, UserRole::cashier, false, u"Alice"_s);
    test::await(controller().loadUserOptions());
    const QList<AuditUserOption> options = controller().userOptions.value();
    ASSERT_EQ(options.size(), 208); // the owner, the 205, bob and alice
    EXPECT_EQ(options[0].fullName, u"Administrator"_s);
    EXPECT_EQ(options[1].fullName, u"Alice"_s);
    EXPECT_EQ(options[2].fullName, u"bob"_s);
    for (int i = 1; i < options.size(); ++i) {
        EXPECT_LE(options[i - 1].fullName.toLower(), options[i].fullName.toLower());
    }
}

TEST_F(AuditLogControllerTest, TheDateRangeRunsFromTheStartOfTheFirstDayToTheEndOfTheLast)
{
    const int year = Clock::current().now().toLocalTime().date().year();
    const DateRange march{QDate(year, 3, 1), QDate(year, 3, 5)};
    dialogs().dateRangeAnswers.enqueue(march);
    test::await(controller().pickDateRange());
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    // The dialog offers five years back up to the first day of next year: in 2026, 1 January 2021
    // to 1 January 2027.
    EXPECT_EQ(dialogs().dateRangeRequests[0].first, QDate(year - 5, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests[0].last, QDate(year + 1, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests[0].initial, DateRange{});
    EXPECT_EQ(controller().from.value(), startOfDay(march.start.startOfDay()));
    EXPECT_EQ(controller().to.value(), endOfDay(march.end.startOfDay()));

    // The chosen range is offered again; cancelling keeps it.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    test::await(controller().pickDateRange());
    EXPECT_EQ(dialogs().dateRangeRequests[1].initial, march);
    EXPECT_EQ(controller().from.value(), startOfDay(march.start.startOfDay()));
}

TEST_F(AuditLogControllerTest, OneWriteElsewhereCausesOneReload)
{
    openAndLoad();
    // Hands over whatever set-up left pending and waits for a reload it may start, so that the
    // count below begins from a quiet state.
    deliverEvents();
    ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
    int loads = 0;
    // Counts how often busy turns true, which the test takes as one load each. The notifier works
    // only while this object lives, so it has to stay in a named variable.
    QPropertyNotifier watch = controller().busy.addNotifier([this, &loads] {
        if (controller().busy.value()) {
            ++loads;
        }
    });
    const int before = controller().total.value();
    createUser(u"sara"_s, UserRole::cashier);
    ASSERT_TRUE(test::waitFor([&] { return controller().total.value() == before + 1; }));
    // A second reload could still be waiting, so pending events are delivered once more before the
    // count is read.
    deliverEvents();
    EXPECT_FALSE(controller().busy.value());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(controller().entries.value().first().action, u"user.create"_s);
}

TEST_F(AuditLogControllerTest, RefreshKeepsTheFiltersAndThePage)
{
    QList<AuditLogEntry> many;
    for (int i = 0; i < 60; ++i) {
        many << entry(u"product.update"_s, std::nullopt, u"system"_s);
    }
    insertEntries(many);
    openAndLoad();
    test::await(controller().setAction(u"product.update"_s));
    test::await(controller().loadPage(2));
    // Written without an event, so refresh() is what brings it in. Of the now 61 matches, 50 are
    // on page one and 11 on page two.
    insertEntries({entry(u"product.update"_s, std::nullopt, u"system"_s)});
    test::await(controller().refresh());
    EXPECT_EQ(controller().page.value(), 2);
    EXPECT_EQ(controller().total.value(), 61);
    EXPECT_EQ(controller().entries.value().size(), 11);
}

} // namespace
} // namespace zavod

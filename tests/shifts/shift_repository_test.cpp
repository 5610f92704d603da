/*
 * Exercises opening, closing, finding and listing shifts through the repository, against a real
 * database. After a change the tests look at up to four places: the returned shift, the stored
 * row, the audit log and the announced events. A refused or failed change has to leave the last
 * three untouched. Tests clear `events` after their preparation, so what remains comes from the
 * call being tested. Rows the repository would refuse to create, such as two open shifts of one
 * user, are inserted directly.
 */
#include "core/errors.h"
#include "core/money.h"
#include "data/database_service.h"
#include "shifts_fixture.h"

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ShiftRepositoryTest : public test::ShiftsTest {
protected:
    // The message of the AppException that `task` ends with; empty when it succeeds.
    template <typename T> QString refusal(QCoro::Task<T>&& task)
    {
        // Only an AppException becomes text; a different exception, such as one from SQLite,
        // passes through and fails the test. The task's result is dropped, so a test that needs
        // the shift awaits the call directly.
        try {
            test::await(std::move(task));
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }

    // A shifts row of `userId` opened at `openedAt`, closed with zero figures unless open.
    QString seedShift(const QString& userId, const QString& openedAt, ShiftStatus status)
    {
        // The row goes in without openShift, so its check for an existing open shift does not run,
        // and the caller chooses the opening time.
        const QString id = newId();
        QVariantMap row{
            {u"id"_s, id},
            {u"user_id"_s, userId},
            {u"status"_s, shiftStatusName(status)},
            {u"opened_at"_s, openedAt},
            {u"opening_cash"_s, 0},
            {u"created_at"_s, openedAt},
            {u"updated_at"_s, openedAt},
        };
        // A closed row gets its closing time and figures, while an open one leaves those columns
        // out. It closes at the moment it opened, since the listing tests look at the opening
        // time.
        if (status == ShiftStatus::closed) {
            row.insert({{u"closed_at"_s, openedAt}, {u"expected_cash"_s, 0}, {u"closing_cash"_s, 0},
                {u"cash_difference"_s, 0}});
        }
        insertShiftRow(row);
        return id;
    }

    // Keeps the order of the page, so comparing two lists also compares the sorting.
    QStringList ids(const PagedResult<Shift>& page)
    {
        QStringList out;
        for (const Shift& shift : page.items) {
            out << shift.id;
        }
        return out;
    }
};

// A case with a refusal text has to leave no shift, audit entry or event behind; the others have
// to leave one of each. An opening float of zero is accepted.
TEST_F(ShiftRepositoryTest, OpeningRefusesANegativeFloatAndAuditsTheAmount)
{
    const struct {
        qint64 openingCash;
        QString refusal;
        QString details;
    } cases[] = {
        {-1, u"Opening cash cannot be negative"_s, {}},
        {kMoneyLimit, u"The opening cash is outside the supported range of amounts"_s, {}},
        {0, {}, u"Shift opened with 0 cash"_s},
        {5000, {}, u"Shift opened with 5000 cash"_s},
    };
    for (const auto& c : cases) {
        // The + 1 keeps a minus sign out of the name: -1 gives cash0 and 0 gives cash1. Each case
        // needs its own user, because the shift opened by an earlier case stays open.
        const QString user = cashier(u"cash%1"_s.arg(c.openingCash + 1));
        events.clear();
        const int auditBefore = auditCount();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(refusal(shifts().openShift(c.openingCash, user)), c.refusal);
            EXPECT_EQ(test::await(shifts().findOpenShift(user)), std::nullopt);
            EXPECT_EQ(auditCount(), auditBefore);
            EXPECT_TRUE(eventsOf(DataDomain::shifts).isEmpty());
            continue;
        }
        const Shift shift = test::await(shifts().openShift(c.openingCash, user));
        // The shift returned by openShift has to equal the one read back from the database, field
        // by field.
        EXPECT_EQ(test::await(shifts().findOpenShift(user)), shift);
        const ValueRow row = shiftRow(shift.id);
        EXPECT_EQ(row.value(u"status"_s), u"open"_s);
        EXPECT_EQ(row.value(u"opening_cash"_s), c.openingCash);
        // The fixture's clock moves on with each reading, so equal times here mean that one
        // reading served all three columns.
        EXPECT_EQ(row.value(u"opened_at"_s), row.value(u"created_at"_s));
        EXPECT_EQ(row.value(u"opened_at"_s), row.value(u"updated_at"_s));
        // These stay NULL and not zero, so an open shift cannot be mistaken for one that was
        // closed with an empty drawer.
        for (const QString& column : {u"closed_at"_s, u"expected_cash"_s, u"closing_cash"_s,
                 u"cash_difference"_s, u"closing_notes"_s}) {
            EXPECT_TRUE(row.value(column).isNull()) << column.toStdString();
        }
        const QList<AuditLogEntry> audit = auditRows(u"shift.open"_s);
        ASSERT_FALSE(audit.isEmpty());
        // The log also holds the opens of earlier cases, hence the last entry.
        EXPECT_EQ(audit.last().details, c.details);
        EXPECT_EQ(audit.last().entity, u"shift"_s);
        EXPECT_EQ(audit.last().entityId, shift.id);
        EXPECT_EQ(eventsOf(DataDomain::shifts),
            (QList<DataChangeEvent>{{DataDomain::shifts, u"shift.open"_s, shift.id}}));
    }
}

// The limit applies per user: the second open by amina is refused and leaves her first shift as it
// was, while badr opens his own beside it.
TEST_F(ShiftRepositoryTest, OneOpenShiftPerUserWhileOthersOpenTheirOwn)
{
    const QString amina = cashier(u"amina"_s);
    const QString badr = cashier(u"badr"_s);
    const Shift first = test::await(shifts().openShift(1000, amina));
    EXPECT_EQ(refusal(shifts().openShift(2000, amina)), u"User already has an open shift"_s);
    EXPECT_EQ(test::await(shifts().findOpenShift(amina)), first);
    // The refused open wrote no audit entry.
    EXPECT_EQ(auditRows(u"shift.open"_s).size(), 1);

    const Shift other = test::await(shifts().openShift(3000, badr));
    EXPECT_EQ(test::await(shifts().findOpenShift(badr)), other);
    EXPECT_EQ(test::await(shifts().listShifts(1, ShiftStatus::open)).total, 2);
}

// A check for an open shift followed by a separate insert could let several of these through. The
// test holds only if both happen as one unit for each job.
TEST_F(ShiftRepositoryTest, TenOpensInFlightAtOnceLeaveOneShift)
{
    const QString user = cashier(u"rush"_s);
    // Every task is started before any of them finishes: each submits its job and waits.
    std::vector<QCoro::Task<Shift>> opens;
    for (int i = 0; i < 10; ++i) {
        // The amounts differ, but the test does not say which open wins, only that one does.
        opens.push_back(shifts().openShift(100 * i, user));
    }
    int opened = 0;
    QStringList refusals;
    for (QCoro::Task<Shift>& open : opens) {
        // Awaiting takes the task over, so each one is moved out of the vector and is not used
        // again.
        const QString message = refusal(std::move(open));
        if (message.isEmpty()) {
            ++opened;
        } else {
            refusals << message;
        }
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(refusals, QStringList(9, u"User already has an open shift"_s));
    // Counts shifts of either status, so a second row could not hide by being closed.
    EXPECT_EQ(test::await(shifts().listShifts(1, std::nullopt, user)).total, 1);
    EXPECT_EQ(auditRows(u"shift.open"_s).size(), 1);
    EXPECT_EQ(eventsOf(DataDomain::shifts).size(), 1);
}

// No sale or expense is added, so the expected cash is the float of 1000. The difference is
// counted less expected: 900 gives -100 and 1150 gives 150.
TEST_F(ShiftRepositoryTest, ClosingStoresTheCountAgainstTheExpectedCash)
{
    const struct {
        qint64 counted;
        std::optional<QString> notes;
        qint64 difference;
    } cases[] = {
        {900, u"one note short"_s, -100},
        {1000, std::nullopt, 0},
        {1150, u""_s, 150},
    };
    for (const auto& c : cases) {
        const QString user = cashier(u"close%1"_s.arg(c.counted));
        const Shift open = test::await(shifts().openShift(1000, user));
        events.clear();
        const Shift closed = test::await(shifts().closeShift(open.id, c.counted, c.notes));
        EXPECT_EQ(closed.status, ShiftStatus::closed);
        EXPECT_EQ(closed.cashDifference, c.difference);
        // Reads the row back as a Shift, so the returned object and the stored one cannot drift
        // apart.
        EXPECT_EQ(*test::await(shifts().findById<Shift>(u"shifts"_s, open.id)), closed);
        const ValueRow row = shiftRow(open.id);
        EXPECT_EQ(row.value(u"expected_cash"_s), qint64{1000});
        EXPECT_EQ(row.value(u"closing_cash"_s), c.counted);
        EXPECT_EQ(row.value(u"cash_difference"_s), c.difference);
        // The column is NULL exactly when no notes were passed.
        EXPECT_EQ(row.value(u"closing_notes"_s).isNull(), !c.notes.has_value());
        // One clock reading serves both columns; two readings would differ by at least a
        // millisecond.
        EXPECT_EQ(row.value(u"closed_at"_s), row.value(u"updated_at"_s));
        // Closing must not touch the opening time.
        EXPECT_EQ(row.value(u"opened_at"_s), dateParam(open.openedAt));
        EXPECT_EQ(auditRows(u"shift.close"_s).last().details,
            u"Shift closed: expected 1000, counted %1, difference %2"_s.arg(c.counted).arg(c.difference));
        EXPECT_EQ(eventsOf(DataDomain::shifts),
            (QList<DataChangeEvent>{{DataDomain::shifts, u"shift.close"_s, open.id}}));
    }
}

// A count of 2^63 - 1 used to store a wrapped, negative difference.
TEST_F(ShiftRepositoryTest, ACountBeyondTheMoneyRangeOrOverlongNotesAreRefusedAndTheShiftStaysOpen)
{
    const QString user = cashier(u"counter"_s);
    const Shift open = test::await(shifts().openShift(1000, user));
    // The cash expense brings the expected cash to 1000 - 5000 = -4000. Subtracting a negative
    // number makes the difference larger than the count, which is how a huge count could run past
    // the range of qint64.
    addExpense(open.id, user, u"cash"_s, 5000);
    events.clear();
    // The range excludes both of its ends: kMoneyLimit and -kMoneyLimit are refused, while
    // kMoneyLimit - 1 is accepted below.
    for (const qint64 counted : {std::numeric_limits<qint64>::max(), kMoneyLimit, -kMoneyLimit}) {
        EXPECT_EQ(refusal(shifts().closeShift(open.id, counted, std::nullopt)),
            u"The counted cash is outside the supported range of amounts"_s)
            << counted;
    }
    // One character over the limit of 4000, with a valid count, so the refusal can only come from
    // the notes.
    EXPECT_EQ(
        refusal(shifts().closeShift(open.id, 0, QString(4001, u'n'))), u"Must be at most 4000 characters"_s);
    EXPECT_EQ(shiftRow(open.id).value(u"status"_s), u"open"_s);
    EXPECT_TRUE(eventsOf(DataDomain::shifts).isEmpty());
    // The same shift still closes after the refusals. The difference is 4000 more than the count
    // and so lies beyond kMoneyLimit itself: the range applies to the count, not to the result.
    const Shift closed = test::await(shifts().closeShift(open.id, kMoneyLimit - 1, std::nullopt));
    EXPECT_EQ(closed.cashDifference, kMoneyLimit - 1 - (1000 - 5000));
}

// The closed row stays in the table, so this fails if the check for an open shift looks at the
// user alone and not at the status.
TEST_F(ShiftRepositoryTest, AfterClosingTheUserHasNoOpenShiftAndMayOpenAgain)
{
    const QString user = cashier(u"again"_s);
    const Shift first = test::await(shifts().openShift(500, user));
    test::await(shifts().closeShift(first.id, 500, std::nullopt));
    EXPECT_EQ(test::await(shifts().findOpenShift(user)), std::nullopt);
    const Shift second = test::await(shifts().openShift(700, user));
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(test::await(shifts().findOpenShift(user)), second);
}

TEST_F(ShiftRepositoryTest, ASecondCloseIsRefusedAndKeepsTheFirstFigures)
{
    const QString user = cashier(u"twice"_s);
    const Shift open = test::await(shifts().openShift(1000, user));
    test::await(shifts().closeShift(open.id, 800, u"first"_s));
    // The complete row, so the comparison after the second close also covers the notes, the
    // closing time and updated_at.
    const ValueRow closed = shiftRow(open.id);
    events.clear();
    EXPECT_EQ(refusal(shifts().closeShift(open.id, 5000, u"second"_s)), u"Shift is already closed"_s);
    EXPECT_EQ(shiftRow(open.id), closed);
    EXPECT_EQ(auditRows(u"shift.close"_s).size(), 1);
    // Looks at the events of every domain, not only those for shifts.
    EXPECT_TRUE(events.isEmpty());
}

// refusal() accepts any AppException, so the exact type is checked separately with EXPECT_THROW.
// Closing and summarizing give the same message for an unknown id.
TEST_F(ShiftRepositoryTest, AMissingShiftIsNotFound)
{
    EXPECT_EQ(refusal(shifts().closeShift(u"nope"_s, 0, std::nullopt)), u"Shift nope not found"_s);
    EXPECT_EQ(refusal(shifts().loadSummary(u"nope"_s)), u"Shift nope not found"_s);
    EXPECT_THROW(test::await(shifts().loadSummary(u"nope"_s)), NotFoundException);
    EXPECT_TRUE(shiftRows().isEmpty());
    EXPECT_TRUE(auditRows(u"shift.close"_s).isEmpty());
}

// Makes the database itself reject the update, to show that a close is stored completely or not at
// all and is announced only when it was stored.
TEST_F(ShiftRepositoryTest, AFailingCloseUpdateLeavesTheShiftOpenUnannounced)
{
    const QString user = cashier(u"fails"_s);
    const Shift open = test::await(shifts().openShift(1000, user));
    // With this sale the drawer should hold 1000 + 300 = 1300, the count used for both closes
    // below.
    addSale(open.id, user, 300, {{u"cash"_s, 300}});
    const ValueRow before = shiftRow(open.id);
    events.clear();
    // A TEMP trigger exists only for the connection that created it and is not written to the
    // database file. It works here because the close runs on the same connection as this job.
    test::await(DatabaseService::instance().run([](Connection& c) {
        c.execute(u"CREATE TEMP TRIGGER refuse_close BEFORE UPDATE ON shifts "
                  "BEGIN SELECT RAISE(ABORT, 'disk said no'); END"_s);
    }));
    try {
        test::await(shifts().closeShift(open.id, 1300, u"never stored"_s));
        // Reached only when nothing was thrown. Without it a close that succeeded would slip past
        // the catch block.
        FAIL() << "the close went through";
    } catch (const SQLite::Exception& e) {
        // The trigger's text shows that the failure came from the update and not from some other
        // statement.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u"disk said no"_s), -1) << e.what();
    }
    EXPECT_EQ(shiftRow(open.id), before);
    EXPECT_EQ(test::await(shifts().findOpenShift(user)), open);
    EXPECT_TRUE(auditRows(u"shift.close"_s).isEmpty());
    EXPECT_TRUE(events.isEmpty());

    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"DROP TRIGGER temp.refuse_close"_s); }));
    // With the trigger gone the same shift closes normally, so the failed attempt left no
    // transaction or half-written state behind.
    EXPECT_EQ(test::await(shifts().closeShift(open.id, 1300, std::nullopt)).cashDifference, 0);
}

// Builds the expected history in memory and compares it with the listing, page by page and filter
// by filter. Shifts with the same opening time come with the later written one first.
TEST_F(ShiftRepositoryTest, HistoryIsNewestOpeningFirstWithTiesInWritingOrder)
{
    const QString users[] = {cashier(u"h0"_s), cashier(u"h1"_s), cashier(u"h2"_s)};
    struct Seeded {
        QString id;
        QString user;
        QString openedAt;
        int written;
        bool open;
    };
    std::vector<Seeded> seeded;
    const QDateTime start(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 55; ++i) {
        const QString& user = users[i % 3];
        // Pairs of shifts share an opening time, so ties decide part of the order.
        const QString openedAt = dateParam(start.addSecs(3600 * ((i * 7) % 40)));
        // The last three rows fall on i % 3 = 1, 2 and 0, so each user gets exactly one open
        // shift.
        const bool open = i >= 52;
        seeded.push_back({seedShift(user, openedAt, open ? ShiftStatus::open : ShiftStatus::closed), user,
            openedAt, i, open});
    }
    std::vector<Seeded> expected = seeded;
    // Opening times are compared as text, which relies on dateParam writing them so that text
    // order is time order.
    std::sort(expected.begin(), expected.end(), [](const Seeded& a, const Seeded& b) {
        return a.openedAt != b.openedAt ? a.openedAt > b.openedAt : a.written > b.written;
    });
    QStringList expectedIds;
    for (const Seeded& s : expected) {
        expectedIds << s.id;
    }

    const PagedResult<Shift> first = test::await(shifts().listShifts(1));
    // The total counts the matching rows on all pages, not those on this page, so the second page
    // is left with 5.
    EXPECT_EQ(first.total, 55);
    EXPECT_EQ(first.pageSize, 50);
    EXPECT_EQ(ids(first), expectedIds.mid(0, 50));
    const PagedResult<Shift> second = test::await(shifts().listShifts(2));
    EXPECT_EQ(ids(second), expectedIds.mid(50));
    // A page number below 1 is read as page 1, and one past the end gives an empty page instead of
    // an error.
    EXPECT_EQ(test::await(shifts().listShifts(0)).page, 1);
    EXPECT_TRUE(test::await(shifts().listShifts(3)).items.isEmpty());

    // Each filter keeps the same order over fewer rows.
    const struct {
        std::optional<ShiftStatus> status;
        std::optional<QString> user;
    } filters[] = {
        {ShiftStatus::open, std::nullopt},
        {ShiftStatus::closed, users[1]},
        {std::nullopt, users[2]},
        {ShiftStatus::open, users[0]},
    };
    for (const auto& f : filters) {
        QStringList wanted;
        for (const Seeded& s : expected) {
            // A filter without a value lets every row through. Comparing the two booleans keeps
            // open rows for `open` and the others for `closed`.
            if ((!f.user || s.user == *f.user) && (!f.status || s.open == (*f.status == ShiftStatus::open))) {
                wanted << s.id;
            }
        }
        const PagedResult<Shift> page = test::await(shifts().listShifts(1, f.status, f.user));
        // The filtered lists are shorter than a page, so the page and the total describe the same
        // rows.
        EXPECT_EQ(ids(page), wanted.mid(0, 50));
        EXPECT_EQ(page.total, wanted.size());
    }
    // A user with "open" lists that user's one open shift.
    EXPECT_EQ(test::await(shifts().listShifts(1, ShiftStatus::open, users[1])).items.size(), 1);
}

TEST_F(ShiftRepositoryTest, OfTwoOpenRowsTheLatestOpenedAndThenLatestWrittenIsFound)
{
    // Two open rows for one user only come from files written before the rule held.
    const QString user = cashier(u"legacy"_s);
    seedShift(user, u"2026-01-05T08:00:00.000Z"_s, ShiftStatus::open);
    const QString later = seedShift(user, u"2026-01-06T08:00:00.000Z"_s, ShiftStatus::open);
    EXPECT_EQ(test::await(shifts().findOpenShift(user))->id, later);
    // The same opening time as the row before, so only the order of writing can decide, and the
    // later one wins.
    const QString tie = seedShift(user, u"2026-01-06T08:00:00.000Z"_s, ShiftStatus::open);
    EXPECT_EQ(test::await(shifts().findOpenShift(user))->id, tie);
    // The rule still holds for such a user: any open row is enough to refuse another one.
    EXPECT_EQ(refusal(shifts().openShift(0, user)), u"User already has an open shift"_s);
}

} // namespace
} // namespace zavod

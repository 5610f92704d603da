/*
 * Checks the figures computed for a shift: its sales, returns, expenses, payments by method and
 * the cash that should lie in the drawer. Tests add rows through the shared fixture and read them
 * back either as a full summary or as the cash movement alone. For an open shift the expected cash
 * is the float plus that movement. Closing stores the expected cash, which then stays fixed while
 * the other totals keep following the rows. The last test looks at query plans instead of amounts.
 */
#include "data/database_service.h"
#include "shifts_fixture.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using Payments = QList<std::pair<QString, qint64>>;

class ShiftSummaryTest : public test::ShiftsTest {
protected:
    // The base fixture has to come first, since the cashiers and the shift are written to its
    // database. The second cashier's open shift gives the tests a place for rows that must not be
    // counted.
    void SetUp() override
    {
        ShiftsTest::SetUp();
        user = cashier(u"sara"_s);
        other = cashier(u"omar"_s);
        otherShift = test::await(shifts().openShift(0, other)).id;
    }

    // Float 100.00 and one of each row that may or may not move the drawer: expected 123.00.
    QString seedMixedShift()
    {
        // The drawer moves by 5000 - 2000 from the cash sale, -500 from the cash return and -200
        // from the expense, so 10000 becomes 12300. The card sale, the cancelled sale, the card
        // return and the deactivated expense leave it alone.
        const QString id = test::await(shifts().openShift(10000, user)).id;
        const QString cashSale = addSale(id, user, 3000, {{u"cash"_s, 5000}}, 2000);
        addSale(id, user, 4000, {{u"card"_s, 4000}});
        voided = addSale(id, user, 1500, {{u"cash"_s, 2000}}, 500, u"cancelled"_s);
        addReturn(cashSale, id, user, u"cash"_s, 500);
        addReturn(cashSale, id, user, u"card"_s, 700);
        addExpense(id, user, u"cash"_s, 200);
        const QString dropped = addExpense(id, user, u"cash"_s, 900);
        deactivateExpense(dropped);
        // Rows of another shift never count here.
        addSale(otherShift, other, 999, {{u"cash"_s, 999}});
        addExpense(otherShift, other, u"cash"_s, 50);
        return id;
    }

    ShiftSummary summaryOf(const QString& id) { return test::await(shifts().loadSummary(id)); }
    qint64 movementOf(const QString& id)
    {
        // Despite its name computeExpectedCash leaves out the float: the mixed shift gives 2300
        // here and 12300 in the summary. It takes the connection directly, so it runs inside a
        // database job.
        return test::await(DatabaseService::instance().run(
            [id](Connection& c) { return ShiftRepository::computeExpectedCash(c, id); }));
    }

    QString user;
    QString other;
    QString otherShift;
    QString voided;
};

TEST_F(ShiftSummaryTest, ExpectedCashCountsOnlyTheCashThatStayedInTheDrawer)
{
    const QString id = seedMixedShift();
    EXPECT_EQ(movementOf(id), 2300);
    const ShiftSummary summary = summaryOf(id);
    EXPECT_EQ(summary.expectedCash, 12300);
    EXPECT_EQ(summary.openingCash, 10000);
    EXPECT_EQ(summary.salesCount, 2);
    EXPECT_EQ(summary.salesTotal, 7000);
    // Returns are totalled over both methods, 500 + 700, although only the 500 in cash leaves the
    // drawer.
    EXPECT_EQ(summary.returnsTotal, 1200);
    EXPECT_EQ(summary.expensesTotal, 200);
    Payments payments = summary.paymentsByMethod;
    // Sorted because the order in which the summary lists the methods is not checked here.
    std::sort(payments.begin(), payments.end());
    // The 50.00 handed over for the 30.00 sale less its 20.00 change.
    EXPECT_EQ(payments, (Payments{{u"card"_s, 4000}, {u"cash"_s, 3000}}));
    EXPECT_EQ(summary.paymentsOf(u"cash"_s), 3000);
    EXPECT_EQ(summary.paymentsOf(u"credit"_s), 0);
    EXPECT_EQ(summary.net(), 7000 - 1200 - 200);

    // The close has to reach the same expected cash as the summary did: 12000 counted less 12300
    // gives -300.
    const Shift closed = test::await(shifts().closeShift(id, 12000, std::nullopt));
    EXPECT_EQ(closed.expectedCash, 12300);
    EXPECT_EQ(auditRows(u"shift.close"_s).last().details,
        u"Shift closed: expected 12300, counted 12000, difference -300"_s);
}

// In each case the payments less the change equal the total. Change comes out of the cash: for
// 2000 in cash and 3000 by card with 500 back, the drawer gains 1500 and the card keeps its 3000.
TEST_F(ShiftSummaryTest, EachPaymentMixAddsItsCashLessTheChange)
{
    const struct {
        const char* what;
        qint64 total;
        Payments payments;
        qint64 change;
        qint64 movement;
    } cases[] = {
        {"cash with change", 3000, {{u"cash"_s, 5000}}, 2000, 3000},
        {"50.00 cash for 29.47", 2947, {{u"cash"_s, 5000}}, 2053, 2947},
        {"cash and card", 4500, {{u"cash"_s, 2000}, {u"card"_s, 3000}}, 500, 1500},
        {"card only", 4000, {{u"card"_s, 4000}}, 0, 0},
        {"credit and cash", 2500, {{u"credit"_s, 1500}, {u"cash"_s, 1000}}, 0, 1000},
        {"other", 1200, {{u"other"_s, 1200}}, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case has its own cashier, because a user can hold one open shift and none is closed
        // here.
        const QString seller = cashier(QString::fromUtf8(c.what));
        const QString id = test::await(shifts().openShift(700, seller)).id;
        addSale(id, seller, c.total, c.payments, c.change);
        EXPECT_EQ(movementOf(id), c.movement) << c.what;
        const ShiftSummary summary = summaryOf(id);
        EXPECT_EQ(summary.expectedCash, 700 + c.movement) << c.what;
        EXPECT_EQ(summary.salesTotal, c.total) << c.what;
        EXPECT_EQ(summary.paymentsByMethod.size(), c.payments.size()) << c.what;
        // Cash counts what stayed in the drawer, so the methods add up to the sales.
        EXPECT_EQ(summary.paymentsOf(u"cash"_s), c.movement) << c.what;
        qint64 sum = 0;
        for (const auto& [method, amount] : summary.paymentsByMethod) {
            sum += amount;
        }
        EXPECT_EQ(sum, summary.salesTotal) << c.what;
    }
}

TEST_F(ShiftSummaryTest, ExpectedCashMayFallBelowZero)
{
    // The sale belongs to the other shift, but its return is paid from this one. The return counts
    // where the money went out, so a drawer that started at 0 should hold -1000 while this shift
    // has no sales.
    const QString id = test::await(shifts().openShift(0, user)).id;
    const QString sale = addSale(otherShift, other, 1000, {{u"card"_s, 1000}});
    addReturn(sale, id, user, u"cash"_s, 1000);
    EXPECT_EQ(summaryOf(id).expectedCash, -1000);
    EXPECT_EQ(summaryOf(id).returnsTotal, 1000);
    EXPECT_EQ(summaryOf(id).salesCount, 0);
}

TEST_F(ShiftSummaryTest, AnEmptyShiftHasOnlyItsFloat)
{
    const QString id = test::await(shifts().openShift(4200, user)).id;
    // Left at its defaults apart from the two cash figures, so the comparison also demands zero
    // totals and an empty list of payments.
    ShiftSummary expected;
    expected.openingCash = 4200;
    expected.expectedCash = 4200;
    EXPECT_EQ(summaryOf(id), expected);
}

TEST_F(ShiftSummaryTest, AClosedShiftKeepsItsDrawerFigureWhileItsSalesFollowTheRows)
{
    const QString id = seedMixedShift();
    // Raises the expected cash from 12300 to 13100, which is also the amount counted at the close.
    const QString late = addSale(id, user, 800, {{u"cash"_s, 800}});
    test::await(shifts().closeShift(id, 13100, u"late sale counted"_s));
    const ShiftSummary atClose = summaryOf(id);
    EXPECT_EQ(atClose.expectedCash, 13100);

    // These changes come after the close. Worked out afresh, the drawer would be 13100 - 800 - 300
    // - 100 = 11900, so 13100 below shows that the stored figure is used.
    setSaleStatus(late, u"cancelled"_s);
    addReturn(late, id, user, u"cash"_s, 300);
    addExpense(id, user, u"cash"_s, 100);
    const ShiftSummary later = summaryOf(id);
    EXPECT_EQ(later.expectedCash, 13100);
    EXPECT_EQ(later.salesCount, atClose.salesCount - 1);
    EXPECT_EQ(later.salesTotal, atClose.salesTotal - 800);
    EXPECT_EQ(later.paymentsOf(u"cash"_s), atClose.paymentsOf(u"cash"_s) - 800);
    EXPECT_EQ(later.returnsTotal, atClose.returnsTotal + 300);
    EXPECT_EQ(later.expensesTotal, atClose.expensesTotal + 100);
    EXPECT_EQ(shiftRow(id).value(u"expected_cash"_s), qint64{13100});
}

TEST_F(ShiftSummaryTest, FiguresStoredAsRealsReadTruncated)
{
    const QString id = test::await(shifts().openShift(0, user)).id;
    const QString sale = addSale(id, user, 1000, {{u"cash"_s, 1000}});
    // Old files hold fractions where the program writes whole minor units.
    test::await(DatabaseService::instance().run([id, sale](Connection& c) {
        c.execute(u"UPDATE shifts SET opening_cash = 250.75 WHERE id = ?"_s, {id});
        c.execute(u"UPDATE sales SET total = 999.9 WHERE id = ?"_s, {sale});
        c.execute(u"UPDATE sale_payments SET amount = 999.9 WHERE sale_id = ?"_s, {sale});
    }));
    const ShiftSummary summary = summaryOf(id);
    EXPECT_EQ(summary.openingCash, 250);
    EXPECT_EQ(summary.salesTotal, 999);
    EXPECT_EQ(summary.paymentsOf(u"cash"_s), 999);
    EXPECT_EQ(summary.expectedCash, 250 + 999);
}

// Which statements a summary and a close run, caught from the connection as SQLite starts them,
// and how SQLite plans each: the figures of one shift must come through the shift indexes, never
// from a pass over a whole table, however many sales other shifts hold.
TEST_F(ShiftSummaryTest, EveryQueryOfAShiftGoesThroughTheShiftIndexes)
{
    const QString id = seedMixedShift();
    const QStringList plans = test::await(DatabaseService::instance().run([id](Connection& c) {
        QStringList statements;
        sqlite3* handle = c.raw().getHandle();
        // Captures nothing, so it can be passed as a C callback; the list arrives through
        // `context`. The text still has its placeholders, so a repeated statement is recognised
        // and kept once. Savepoints and inserts are filtered out.
        auto collect = [](unsigned, void* context, void*, void* text) {
            auto* out = static_cast<QStringList*>(context);
            const QString sql = QString::fromUtf8(static_cast<const char*>(text));
            if ((sql.startsWith(u"SELECT"_s) || sql.startsWith(u"UPDATE"_s)) && !out->contains(sql)) {
                out->append(sql);
            }
            return 0;
        };
        // The callback writes into a local list, so tracing has to be switched off before this job
        // returns and before the EXPLAIN queries below run.
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, collect, &statements);
        ShiftRepository::loadSummary(c, id);
        // The close runs only so that its statements are seen. ROLLBACK TO undoes its changes but
        // leaves the savepoint open, so RELEASE is needed as well.
        c.execute(u"SAVEPOINT plan"_s);
        ShiftRepository::closeShift(c, id, 0, std::nullopt, Actor{}, nowIso());
        c.execute(u"ROLLBACK TO plan"_s);
        c.execute(u"RELEASE plan"_s);
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);

        QStringList out;
        for (const QString& sql : statements) {
            QStringList steps;
            for (const ValueRow& row :
                c.rawQuery(u"EXPLAIN QUERY PLAN "_s + sql, SqlArgs(sql.count(u'?'), QVariant()))) {
                steps << row.value(u"detail"_s).toString();
            }
            // The two spaces after the arrow and the "; " between steps are what the SCAN checks
            // below search for, so both places have to change together.
            out << sql + u"  =>  "_s + steps.join(u"; "_s);
        }
        return out;
    }));
    // Without a minimum, a trace that caught nothing would let the loop below pass without
    // checking a single plan.
    ASSERT_GE(plans.size(), 9);
    const QString all = plans.join(u'\n');
    for (const QString& plan : plans) {
        // SQLite describes a pass over a table or index as SCAN and a lookup as SEARCH. The first
        // pattern finds a scan in the first step, the second in a later one.
        EXPECT_FALSE(plan.contains(u"=>  SCAN"_s) || plan.contains(u"; SCAN"_s)) << plan.toStdString();
        // Checked separately, because a SEARCH through this index would get past the SCAN check.
        EXPECT_FALSE(plan.contains(u"idx_sale_payments_method"_s)) << plan.toStdString();
    }
    for (const QString& index : {u"idx_sales_shift"_s, u"idx_sale_payments_sale"_s, u"idx_returns_shift"_s,
             u"idx_expenses_shift"_s}) {
        EXPECT_TRUE(all.contains(index)) << index.toStdString() << "\n" << all.toStdString();
    }
    // Confirms that the traced close was rolled back.
    EXPECT_EQ(shiftRow(id).value(u"status"_s), u"open"_s);
}

} // namespace
} // namespace zavod

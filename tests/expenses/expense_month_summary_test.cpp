/*
 * Checks the monthly expense summary: which expenses fall into a local calendar month, how they
 * are grouped into category tiles, and that the tiles add up to the total. Expenses are written
 * through repo, and summaryOf then asks for one month, passing the names map that turns category
 * ids into tile names. The first two tests use hand-picked dates and amounts. The last one makes
 * 160 random writes, repeats them in a model and compares the two month by month.
 */
#include "expenses/expense_rules.h"
#include "expenses_fixture.h"

#include <QMap>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ExpenseMonthSummaryTest : public test::ExpensesTest {
protected:
    QDateTime local(int year, int month, int day, int h, int m, int s, int ms) const
    {
        return QDateTime(QDate(year, month, day), QTime(h, m, s, ms), Qt::LocalTime);
    }
    // Noon on the 15th lies far from both edges of the month, so the month asked for is never in
    // doubt. Fill names before the call if the tile names matter.
    ExpenseMonthSummary summaryOf(int year, int month)
    {
        return test::await(repo.monthSummary(local(year, month, 15, 12, 0, 0, 0), names));
    }

    // Category id to tile name; an id that is not in it shows as a dash.
    QHash<QString, QString> names;
};

// Each amount is a power of two, so the total tells which expenses were counted. March 2026
// holds the change to daylight-saving time where the zone has one.
TEST_F(ExpenseMonthSummaryTest, CountsFromFirstMidnightToTheLastMillisecond)
{
    struct Case {
        int year;
        int month;
        qint64 total;
    };
    add(u"before"_s, 1, local(2026, 2, 28, 23, 59, 59, 999));
    add(u"first"_s, 2, local(2026, 3, 1, 0, 0, 0, 0));
    add(u"dst day"_s, 4, local(2026, 3, 8, 12, 0, 0, 0));
    add(u"last"_s, 8, local(2026, 3, 31, 23, 59, 59, 999));
    add(u"after"_s, 16, local(2026, 4, 1, 0, 0, 0, 0));
    add(u"december end"_s, 32, local(2026, 12, 31, 23, 59, 59, 999));
    add(u"new year"_s, 64, local(2027, 1, 1, 0, 0, 0, 0));
    // March must give 14. Letting in the last millisecond of February would make it 15, and the
    // first of April 30.
    const Case cases[] = {
        {2026, 2, 1},
        {2026, 3, 2 + 4 + 8},
        {2026, 4, 16},
        {2026, 12, 32},
        {2027, 1, 64},
        {2026, 6, 0},
    };
    for (const Case& c : cases) {
        const ExpenseMonthSummary summary = summaryOf(c.year, c.month);
        EXPECT_EQ(summary.total, c.total) << c.year << "-" << c.month;
        qint64 sum = 0;
        for (const ExpenseCategoryTotal& tile : summary.categories) {
            sum += tile.total;
        }
        EXPECT_EQ(sum, c.total) << c.year << "-" << c.month;
        // A month without expenses, like June here, has no tiles at all rather than tiles of zero.
        EXPECT_EQ(summary.categories.isEmpty(), c.total == 0);
    }
}

TEST_F(ExpenseMonthSummaryTest, NamesFromTheMapLargerFirst)
{
    const QString rent = addCategory(u"Rent"_s).id;
    const QString fuel = addCategory(u"Fuel"_s).id;
    const QString unnamed = addCategory(u"Unnamed"_s).id;
    const QDateTime day = local(2026, 7, 10, 9, 0, 0, 0);
    add(u"taxi"_s, 300, day);
    add(u"rent"_s, 5000, day, rent);
    add(u"fuel"_s, 200, day, fuel);
    // Brings Fuel to 200 + 100 = 300, level with Travel, so the order of equal totals is tested
    // too.
    add(u"fuel again"_s, 100, day, fuel);
    add(u"mystery"_s, 50, day, unnamed);
    names = {{categoryId, u"Travel"_s}, {rent, u"Rent"_s}, {fuel, u"Fuel"_s}};
    // 5000 + 300 + 300 + 50 = 5650. Fuel comes before Travel by name, and the category left out of
    // the map gets the dash.
    EXPECT_EQ(summaryOf(2026, 7),
        (ExpenseMonthSummary{
            5650, {{u"Rent"_s, 5000}, {u"Fuel"_s, 300}, {u"Travel"_s, 300}, {u"\u2014"_s, 50}}}));
}

// After random writes, each month's total, the sum of its tiles and an independent model agree.
TEST_F(ExpenseMonthSummaryTest, TotalsAddUpAfterRandomWrites)
{
    std::mt19937 random(20261216);
    QStringList categories{categoryId};
    for (const QString& name : {u"Rent"_s, u"Fuel"_s, u"Food"_s}) {
        categories << addCategory(name).id;
    }
    for (const QString& id : categories) {
        // Each id serves as its own name, so the tiles can be compared directly with a model keyed
        // by category id.
        names.insert(id, id);
    }
    const QString methods[] = {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
    const QDateTime start = local(2026, 1, 1, 0, 0, 0, 0);
    // Covers January to June; the modulo below keeps offsets under the span, so 1 July itself is
    // not reached.
    const qint64 spanMs = start.msecsTo(local(2026, 7, 1, 0, 0, 0, 0));
    // A quarter of the dates is the first instant of a month, a quarter the millisecond before it,
    // and half lies anywhere. The millisecond before January belongs to December 2025.
    auto anyDate = [&] {
        // Mostly anywhere, sometimes right at a month's edge.
        const QDateTime edge = local(2026, 1 + static_cast<int>(random() % 6), 1, 0, 0, 0, 0);
        switch (random() % 4) {
        case 0:
            return edge;
        case 1:
            return edge.addMSecs(-1);
        default:
            return start.addMSecs(static_cast<qint64>(random() % static_cast<quint64>(spanMs)));
        }
    };

    QMap<QString, Expense> model;
    std::set<std::pair<int, int>> months;
    // Remembers each month that an expense was ever in, so that months which lost their expenses
    // are checked as well.
    auto touch = [&](const Expense& e) {
        const QDate day = e.expenseDate.toLocalTime().date();
        months.insert({day.year(), day.month()});
    };
    for (int step = 0; step < 160; ++step) {
        // 0 and 1 insert, 2 changes the amount, 3 the date and method, 4 the category, and 5
        // deactivates. An empty model forces an insert, as there is nothing to pick from.
        const int op = model.isEmpty() ? 0 : static_cast<int>(random() % 6);
        // Deactivated expenses stay in the model and can be picked again; editing one must not
        // bring it back into a total.
        const QString someId
            = model.isEmpty() ? QString() : model.keys().at(static_cast<int>(random() % model.size()));
        if (op <= 1) {
            Expense e = draft(u"e%1"_s.arg(step), 1 + static_cast<qint64>(random() % 10'000), anyDate(),
                categories.at(static_cast<int>(random() % categories.size())));
            e.paymentMethod = methods[random() % 4];
            // The returned record carries the id under which the model files it.
            e = test::await(repo.insertExpense(e));
            model.insert(e.id, e);
            touch(e);
        } else if (op == 5) {
            test::await(repo.deactivateExpense(someId));
            model[someId].isActive = false;
        } else {
            Expense& e = model[someId];
            // Called before the change for the month being left, and again after it for the month
            // being entered.
            touch(e);
            switch (op) {
            case 2:
                e.amount = 1 + static_cast<qint64>(random() % 10'000);
                break;
            case 3:
                e.expenseDate = anyDate();
                e.paymentMethod = methods[random() % 4];
                break;
            default:
                e.categoryId = categories.at(static_cast<int>(random() % categories.size()));
                break;
            }
            touch(e);
            test::await(repo.updateExpense(e));
        }
    }

    // Keeps the loop below from passing on too few months.
    ASSERT_GE(months.size(), 5);
    for (const auto& [year, month] : months) {
        QMap<QString, qint64> expected;
        qint64 expectedTotal = 0;
        for (const Expense& e : model) {
            // The month is read from the local date, not from the month bounds, so the model does
            // not share their mistakes.
            const QDate day = e.expenseDate.toLocalTime().date();
            if (e.isActive && day.year() == year && day.month() == month) {
                expected[e.categoryId] += e.amount;
                expectedTotal += e.amount;
            }
        }
        const ExpenseMonthSummary summary = summaryOf(year, month);
        QMap<QString, qint64> tiles;
        qint64 tileSum = 0;
        for (const ExpenseCategoryTotal& tile : summary.categories) {
            tiles[tile.name] = tile.total;
            tileSum += tile.total;
        }
        EXPECT_EQ(summary.total, expectedTotal) << year << "-" << month;
        EXPECT_EQ(tileSum, summary.total) << year << "-" << month;
        // expected holds only categories with an active expense in the month, so a leftover tile
        // of zero would fail here.
        EXPECT_EQ(tiles, expected) << year << "-" << month;
    }
}

} // namespace
} // namespace zavod

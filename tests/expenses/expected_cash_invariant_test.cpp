/*
 * Runs 90 pseudo-random steps by two users through the expense and shift calls, and compares each
 * shift's expected cash with a small model kept beside them. A step changes the application first
 * and then m_shifts, m_openOf and m_expenses to match, and checkEveryShift asks whether the two
 * sides still agree. While a shift is open its figure is worked out from the model; on closing,
 * the stored figure is checked once and must then stay put, whatever later happens to its
 * expenses. openShiftOf has to come before selling or closing, as it makes the shift's model
 * entry.
 */
#include "core/clock.h"
#include "data/database_service.h"
#include "expenses_screen_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What the drawer of a shift should hold, worked out from the operations alone.
struct ShiftModel {
    qint64 opening = 0;
    qint64 cashIn = 0; // cash taken less change given
    bool open = true;
    qint64 storedAtClose = 0;
};

struct ExpenseModel {
    QString id;
    qint64 amount = 0;
    QString method;
    // Empty for a non-cash expense, and for cash recorded while the user had no open shift.
    std::optional<QString> shiftId;
    bool active = true;
};

class ExpectedCashInvariantTest : public test::ExpensesScreenTest {
protected:
    QString newestExpenseId()
    {
        // Rows created in the same instant tie on created_at, so rowid decides which one is
        // newest.
        const ValueRows rows = test::await(DatabaseService::instance().run([](Connection& c) {
            return c.rawQuery(u"SELECT id FROM expenses ORDER BY created_at DESC, rowid DESC LIMIT 1"_s);
        }));
        return rows.value(0).value(u"id"_s).toString();
    }

    void openShiftOf(const User& user, qint64 opening)
    {
        const Shift shift = openShift(user.id, opening);
        m_shifts.insert(shift.id, ShiftModel{opening, 0, true, 0});
        m_openOf.insert(user.id, shift.id);
        // Runs after the insert above, because sell adds to the entry that m_shifts already holds.
        sell(shift.id, user.id);
    }

    void closeShiftOf(const User& user)
    {
        // take also forgets the open shift, so the user's later cash expenses belong to no shift
        // until another one is opened.
        const QString id = m_openOf.take(user.id);
        const Shift closed = test::await(shifts.closeShift(id, 0, std::nullopt));
        ShiftModel& model = m_shifts[id];
        model.open = false;
        // A close that stored no figure becomes -1, which the comparison below then sees.
        model.storedAtClose = closed.expectedCash.value_or(-1);
        ASSERT_EQ(model.storedAtClose, expected(id));
    }

    void sell(const QString& shiftId, const QString& userId)
    {
        // Cash is 500 to 5499 and change 0 to 299, so a sale adds at least 201 to the drawer.
        const qint64 cash = 500 + static_cast<qint64>(m_random() % 5000);
        const qint64 change = static_cast<qint64>(m_random() % 300);
        addCashSale(shiftId, userId, cash, change);
        m_shifts[shiftId].cashIn += cash - change;
    }

    // The model's figure: opening + cash in − the shift's active cash expenses.
    qint64 expected(const QString& shiftId) const
    {
        // On a const hash this lookup returns a copy and inserts nothing; an unknown id would give
        // a default entry with opening 0.
        const ShiftModel& shift = m_shifts[shiftId];
        qint64 cash = shift.opening + shift.cashIn;
        for (const ExpenseModel& expense : m_expenses) {
            // With opening 10000, cash in 3000 and an active cash expense of 1200 the result is
            // 11800; a card expense of 500 changes nothing. An empty shiftId equals no id.
            if (expense.active && expense.method == u"cash"_s && expense.shiftId == shiftId) {
                cash -= expense.amount;
            }
        }
        return cash;
    }

    void checkEveryShift(int step)
    {
        for (auto it = m_shifts.cbegin(); it != m_shifts.cend(); ++it) {
            const ShiftSummary summary = test::await(shifts.loadSummary(it.key()));
            // A closed shift is held to its stored figure, because expected() would follow later
            // edits and deletions of its expenses.
            const qint64 want = it->open ? expected(it.key()) : it->storedAtClose;
            ASSERT_EQ(summary.expectedCash, want) << "step " << step << (it->open ? ", open" : ", closed");
        }
    }

    int randomActive()
    {
        QList<int> active;
        for (int i = 0; i < m_expenses.size(); ++i) {
            if (m_expenses[i].active) {
                active << i;
            }
        }
        // Returns a position in m_expenses, not in the filtered list; -1 also avoids a modulo by
        // zero.
        return active.isEmpty() ? -1 : active[static_cast<int>(m_random() % active.size())];
    }

    QString randomMethod()
    {
        // Cash fills three of the six places, so about half of the draws touch a drawer.
        static const QStringList methods{u"cash"_s, u"cash"_s, u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
        return methods[static_cast<int>(m_random() % methods.size())];
    }

    // The fixed seed gives the same draws on each run.
    std::mt19937 m_random{20261216};
    QHash<QString, ShiftModel> m_shifts;
    QHash<QString, QString> m_openOf; // user id → open shift id
    QList<ExpenseModel> m_expenses;
};

TEST_F(ExpectedCashInvariantTest, EveryOpenShiftKeepsItsCashAndNoClosedShiftsFigureMoves)
{
    const QList<User> users{admin, mona};
    int signedIn = 0;
    openShiftOf(admin, 10000);
    openShiftOf(mona, 2000);
    dialogs().confirmAnswers.clear();

    for (int step = 0; step < 90; ++step) {
        const User& user = users[signedIn];
        // The shares are 10% switching user, 8% closing or opening a shift, 7% selling, 35%
        // adding, 25% editing and 15% deleting.
        const int roll = static_cast<int>(m_random() % 100);
        if (roll < 10) {
            signedIn = 1 - signedIn;
            switchTo(users[signedIn].username);
        } else if (roll < 18) {
            if (m_openOf.contains(user.id)) {
                closeShiftOf(user);
            } else {
                openShiftOf(user, static_cast<qint64>(m_random() % 20000));
            }
        } else if (roll < 25) {
            if (m_openOf.contains(user.id)) {
                sell(m_openOf.value(user.id), user.id);
            }
        } else if (roll < 60) {
            const QString method = randomMethod();
            const qint64 amount = 1 + static_cast<qint64>(m_random() % 4000);
            const QDateTime date
                = Clock::current().now().toLocalTime().addDays(-static_cast<int>(m_random() % 20));
            ASSERT_TRUE(test::await(
                controller().addExpense(amount, rent.id, date, u"Step %1"_s.arg(step), method, {})));
            // The shift depends on the method and on who is signed in; the back-dated expense date
            // plays no part.
            std::optional<QString> shift;
            if (method == u"cash"_s && m_openOf.contains(user.id)) {
                shift = m_openOf.value(user.id);
            }
            m_expenses.append(ExpenseModel{newestExpenseId(), amount, method, shift, true});
        } else if (roll < 85) {
            const int index = randomActive();
            if (index < 0) {
                continue;
            }
            ExpenseModel& model = m_expenses[index];
            const Expense current = stored(model.id);
            const QString method = randomMethod();
            const qint64 amount = 1 + static_cast<qint64>(m_random() % 4000);
            const QDateTime date
                = current.expenseDate.toLocalTime().addDays(-static_cast<int>(m_random() % 3));
            ASSERT_TRUE(test::await(controller().editExpense(
                current, amount, current.categoryId, date, current.description, method, {})));
            // Leaving cash drops the shift. Cash that already has a shift keeps it, even if closed
            // or opened by the other user; cash without one joins the editor's open shift.
            if (method != u"cash"_s) {
                model.shiftId.reset();
            } else if (!model.shiftId && m_openOf.contains(user.id)) {
                model.shiftId = m_openOf.value(user.id);
            }
            model.method = method;
            model.amount = amount;
        } else {
            const int index = randomActive();
            if (index < 0) {
                continue;
            }
            // Queued before the call, so that the confirmation finds its answer waiting.
            dialogs().confirmAnswers.enqueue(true);
            ASSERT_TRUE(test::await(controller().deleteExpense(stored(m_expenses[index].id))));
            // The entry stays in the list but expected() now skips it, which puts a cash amount
            // back into an open drawer.
            m_expenses[index].active = false;
        }
        checkEveryShift(step);
    }
    // The sequence went through the cases that matter.
    int closed = 0;
    for (const ShiftModel& shift : m_shifts) {
        closed += shift.open ? 0 : 1;
    }
    EXPECT_GT(closed, 0);
    EXPECT_GT(m_expenses.size(), 20);
}

} // namespace
} // namespace zavod

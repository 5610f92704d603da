/*
 * Drives the shift service through a long pseudo-random run of openings, closings, sales, voids,
 * refunds and expenses, and keeps a simple model of each drawer beside the database. Each action
 * changes the database and then the model, or does nothing when no shift, sale or expense fits.
 * After every step checkAfter compares the two: open shifts by their computed summary, closed
 * shifts by the row they had when they closed. The run stops at the first step that fails.
 */
#include "core/errors.h"
#include "shifts_fixture.h"

#include <QHash>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A fixed seed repeats the same run each time. Adding, removing or reordering a draw changes every
// later step.
constexpr unsigned kSeed = 20261216;
constexpr int kSteps = 300;

// What the drawer and the figures of each shift should be, kept by hand beside the database.
struct ModelShift {
    // The model is keyed by shift id, so the id is not repeated here.
    QString user;
    qint64 openingCash = 0;
    qint64 cashMovement = 0; // cash in less change, refunds and expenses paid out
    int salesCount = 0;
    qint64 salesTotal = 0;
    qint64 returnsTotal = 0;
    qint64 expensesTotal = 0;
    bool open = true;
    // Filled by close(), and from then on the only thing the shift is checked against.
    ValueRow storedAtClose;
};

struct ModelSale {
    QString id;
    QString shiftId;
    qint64 total = 0;
    qint64 cashKept = 0; // cash paid less change
    bool cancelled = false;
    bool returned = false;
};

struct ModelExpense {
    QString id;
    std::optional<QString> shiftId;
    bool cash = true;
    qint64 amount = 0;
    bool active = true;
};

class ShiftInvariantTest : public test::ShiftsTest {
protected:
    // Both ends are included, so between(0, 50) * 100 gives 0 to 5000 in steps of 100. high must
    // not be below low: high = low - 1 would divide by zero. Plain remainders are used since the
    // standard fixes the output of mt19937 but not that of its distributions.
    qint64 between(qint64 low, qint64 high) { return low + static_cast<qint64>(rng() % (high - low + 1)); }
    // The list must not be empty, or the remainder divides by zero; callers with filtered lists
    // check first.
    template <typename T> T& pick(std::vector<T>& items) { return items[rng() % items.size()]; }

    // A user has at most one open shift in the model, so the unordered walk of the hash cannot
    // change the answer.
    std::optional<QString> openShiftOf(const QString& user) const
    {
        for (auto it = model.cbegin(); it != model.cend(); ++it) {
            if (it->open && it->user == user) {
                return it.key();
            }
        }
        return std::nullopt;
    }

    void open()
    {
        const QString& user = pick(users);
        const qint64 openingCash = between(0, 50) * 100;
        if (openShiftOf(user)) {
            // A second shift for the same user must be refused, and the model is left as it was,
            // so checkAfter also proves that no row was added.
            EXPECT_THROW(test::await(shifts().openShift(openingCash, user)), ConflictException);
            return;
        }
        const Shift shift = test::await(shifts().openShift(openingCash, user));
        ModelShift m;
        m.user = user;
        m.openingCash = openingCash;
        model.insert(shift.id, m);
    }

    void close()
    {
        const std::optional<QString> id = openShiftOf(pick(users));
        if (!id) {
            return;
        }
        ModelShift& m = model[*id];
        const qint64 expected = m.openingCash + m.cashMovement;
        // The count is up to 500 off either way: an expected 2500 gives 2000 to 3000. The floor of
        // 0 matters because cash refunds of card sales and cash expenses can take the expected
        // cash below zero.
        const qint64 counted = std::max<qint64>(0, expected + between(-500, 500));
        const Shift closed = test::await(shifts().closeShift(*id, counted, std::nullopt));
        EXPECT_EQ(closed.expectedCash, expected);
        EXPECT_EQ(closed.closingCash, counted);
        m.open = false;
        // Read back after closing, so later steps can show that the row never changes again.
        m.storedAtClose = shiftRow(*id);
    }

    void sell()
    {
        const QString& user = pick(users);
        const std::optional<QString> id = openShiftOf(user);
        if (!id) {
            return;
        }
        // 25 to 10000 in steps of 25. In every case below the payments add up to the total plus
        // the change, and cashKept is what stays in the drawer.
        const qint64 total = between(1, 400) * 25;
        QList<test::Payment> payments;
        qint64 change = 0;
        qint64 cashKept = 0;
        switch (rng() % 4) {
        case 0: // cash, often with change
            change = between(0, 3) * 500;
            payments = {{u"cash"_s, total + change}};
            cashKept = total;
            break;
        case 1:
            payments = {{u"card"_s, total}};
            break;
        case 2: { // part cash (with change out of it), the rest by card
            // With a total of 1000, a cash part of 400 and change of 200, the customer hands over
            // 600 in cash and pays 600 by card, and the drawer keeps 400.
            const qint64 cashPart = between(1, total);
            change = between(0, 2) * 100;
            payments = {{u"cash"_s, cashPart + change}, {u"card"_s, total - cashPart}};
            cashKept = cashPart;
            break;
        }
        default: { // on the customer's account, sometimes with a cash deposit
            // The deposit stops one short of the total, so some credit always remains.
            const qint64 cashPart = rng() % 2 ? between(0, total - 1) : 0;
            payments = {{u"credit"_s, total - cashPart}};
            if (cashPart > 0) {
                payments.append({u"cash"_s, cashPart});
            }
            cashKept = cashPart;
            break;
        }
        }
        const QString sale = addSale(*id, user, total, payments, change);
        sales.push_back({sale, *id, total, cashKept});
        ModelShift& m = model[*id];
        m.cashMovement += cashKept;
        ++m.salesCount;
        m.salesTotal += total;
    }

    void voidSale()
    {
        // The pointers go into the sales vector and hold only while nothing is added to it.
        std::vector<ModelSale*> voidable;
        for (ModelSale& sale : sales) {
            // Sales with a return are left out, so undoing the whole of cashKept below is right.
            if (!sale.cancelled && !sale.returned) {
                voidable.push_back(&sale);
            }
        }
        if (voidable.empty()) {
            return;
        }
        ModelSale& sale = *pick(voidable);
        setSaleStatus(sale.id, u"cancelled"_s);
        sale.cancelled = true;
        // This shift may be closed already. Its running figures still change in the model, but
        // checkAfter no longer reads them.
        ModelShift& m = model[sale.shiftId];
        m.cashMovement -= sale.cashKept;
        --m.salesCount;
        m.salesTotal -= sale.total;
    }

    void refund()
    {
        std::vector<ModelSale*> returnable;
        for (ModelSale& sale : sales) {
            // A returned sale may be picked again, so refunds of one sale can add up to more than
            // its total.
            if (!sale.cancelled) {
                returnable.push_back(&sale);
            }
        }
        if (returnable.empty()) {
            return;
        }
        ModelSale& sale = *pick(returnable);
        // The refund goes out of the drawer of whoever takes the goods back, if that user has one.
        const QString& user = pick(users);
        const std::optional<QString> id = openShiftOf(user);
        const QString methods[] = {u"cash"_s, u"card"_s, u"credit"_s};
        const QString method = methods[rng() % 3];
        const qint64 amount = between(1, sale.total);
        addReturn(sale.id, id, user, method, amount);
        setSaleStatus(sale.id, u"partially_returned"_s);
        sale.returned = true;
        // The refund counts for the shift of the user who gives it, not for the shift of the sale.
        // Any method adds to the returns, but only cash leaves the drawer.
        if (id) {
            ModelShift& m = model[*id];
            m.returnsTotal += amount;
            if (method == u"cash"_s) {
                m.cashMovement -= amount;
            }
        }
    }

    void spend()
    {
        const QString& user = pick(users);
        const bool cash = rng() % 3 != 0;
        // A card expense keeps the shift link when it was first entered as cash and edited later.
        const std::optional<QString> id = cash || rng() % 2 ? openShiftOf(user) : std::nullopt;
        const qint64 amount = between(1, 80) * 10;
        expenses.push_back({addExpense(id, user, cash ? u"cash"_s : u"card"_s, amount), id, cash, amount});
        // An expense without a shift touches no drawer. A linked card expense adds to the expenses
        // total but moves no cash.
        if (id) {
            ModelShift& m = model[*id];
            m.expensesTotal += amount;
            if (cash) {
                m.cashMovement -= amount;
            }
        }
    }

    void dropExpense()
    {
        std::vector<ModelExpense*> active;
        for (ModelExpense& expense : expenses) {
            if (expense.active) {
                active.push_back(&expense);
            }
        }
        if (active.empty()) {
            return;
        }
        ModelExpense& expense = *pick(active);
        deactivateExpense(expense.id);
        expense.active = false;
        // Takes back what spend() added, even when the shift has closed since; the stored row must
        // stay the same then.
        if (expense.shiftId) {
            ModelShift& m = model[*expense.shiftId];
            m.expensesTotal -= expense.amount;
            if (expense.cash) {
                m.cashMovement += expense.amount;
            }
        }
    }

    void checkAfter(int step)
    {
        SCOPED_TRACE("after step " + std::to_string(step));
        for (const QString& user : users) {
            const PagedResult<Shift> open = test::await(shifts().listShifts(1, ShiftStatus::open, user));
            EXPECT_LE(open.total, 1);
            EXPECT_EQ(open.total, openShiftOf(user) ? 1 : 0);
        }
        QHash<QString, ValueRow> stored;
        for (const ValueRow& row : shiftRows()) {
            stored.insert(row.value(u"id"_s).toString(), row);
        }
        // Catches rows the model does not know of, which the loop below would not visit.
        EXPECT_EQ(stored.size(), model.size());
        for (auto it = model.cbegin(); it != model.cend(); ++it) {
            const ModelShift& m = *it;
            const ValueRow& row = stored.value(it.key());
            if (!m.open) {
                EXPECT_EQ(row, m.storedAtClose);
                EXPECT_EQ(row.value(u"cash_difference"_s).toLongLong(),
                    row.value(u"closing_cash"_s).toLongLong() - row.value(u"expected_cash"_s).toLongLong());
                // Closed shifts skip the summary, because voids and dropped expenses may have
                // moved the model figures after closing.
                continue;
            }
            const ShiftSummary summary = test::await(shifts().loadSummary(it.key()));
            EXPECT_EQ(summary.expectedCash, m.openingCash + m.cashMovement);
            EXPECT_EQ(summary.salesCount, m.salesCount);
            EXPECT_EQ(summary.salesTotal, m.salesTotal);
            EXPECT_EQ(summary.returnsTotal, m.returnsTotal);
            EXPECT_EQ(summary.expensesTotal, m.expensesTotal);
        }
    }

    std::mt19937 rng{kSeed};
    std::vector<QString> users;
    QHash<QString, ModelShift> model;
    std::vector<ModelSale> sales;
    std::vector<ModelExpense> expenses;
};

TEST_F(ShiftInvariantTest, ARandomRunKeepsEveryDrawerAndEveryClosedShift)
{
    users = {cashier(u"inv_a"_s), cashier(u"inv_b"_s), cashier(u"inv_c"_s)};
    for (int step = 0; step < kSteps; ++step) {
        // The bands are shares of 100: opening 12, closing 8, sales 35, voids 8, refunds 12,
        // expenses 15, dropped expenses 10.
        const unsigned roll = rng() % 100;
        if (roll < 12) {
            open();
        } else if (roll < 20) {
            close();
        } else if (roll < 55) {
            sell();
        } else if (roll < 63) {
            voidSale();
        } else if (roll < 75) {
            refund();
        } else if (roll < 90) {
            spend();
        } else {
            dropExpense();
        }
        checkAfter(step);
        // Once the model and the database differ, later steps would only repeat the same failure.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            break;
        }
    }
    // The run must have gone through every kind of state it checks.
    int closed = 0;
    for (const ModelShift& m : model) {
        closed += m.open ? 0 : 1;
    }
    EXPECT_GE(closed, 5);
    EXPECT_GE(sales.size(), 50u);
}

} // namespace
} // namespace zavod

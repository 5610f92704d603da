/*
 * Throws random shop activity at the real repositories and then checks that the books still agree.
 * Each step tries a sale, return, expense, account payment or stock count, often with amounts or
 * quantities at or past the limits. A write may succeed or be refused with a ValidationException;
 * any other exception fails the test. Alongside, the test keeps its own cash figure, changed only
 * after a write succeeded, and at the end compares balances, stocks, sales, returns and the shift
 * summary with their parts.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "customer_accounts/customer_repository.h"
#include "expenses/expense_repository.h"
#include "inventory/inventory_audit_repository.h"
#include "returns_fixture.h"
#include "sales/return_line_draft.h"
#include "shifts/shift_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One below the limit; the limit itself is tried as well, so both neighbours of the boundary
// occur.
constexpr qint64 kTop = kMoneyLimit - 1;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wide enough to add several 64-bit amounts exactly. The type is a compiler extension, and
// __extension__ stops pedantic warnings about it.
__extension__ using Wide = __int128;

class LimitsInvariantTest : public test::ReturnsTest {
protected:
    // The fixed seed repeats the same steps on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random{20261217};

    // Gives 0 to below - 1, so below must be at least 1; lists that can be empty are checked
    // before a pick.
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }
    template <typename T, std::size_t N> T any(const T (&values)[N]) { return values[pick(int(N))]; }

    // Whatever is refused must be refused as a validation message: anything else ends the test.
    template <typename F> bool attempt(F&& write)
    {
        try {
            write();
            ++committed;
            return true;
        } catch (const ValidationException&) {
            ++refused;
            return false;
        }
    }

    int committed = 0;
    int refused = 0;
};

// Random sales, returns, payments, expenses and counts with extreme amounts and quantities mixed
// in: each balance stays equal to its ledger, each stock to its movements, the drawer to its cash,
// and the sums over all of it can still be taken.
TEST_F(LimitsInvariantTest, LedgersStocksAndTheDrawerHoldWhateverAmountsAreTried)
{
    const QList<Product> products{
        addProduct(u"Cola"_s, 1000, 250), addProduct(u"Rice"_s, 5e8, 1999), addProduct(u"Gold"_s, 40, kTop)};
    // The movements are added to these figures at the end, so they are kept from before the first
    // step.
    QHash<QString, double> initialStock;
    for (const Product& product : products) {
        initialStock.insert(product.id, product.stockQty);
    }
    const QList<Customer> customers{addCustomer(u"Huda"_s), addCustomer(u"Rami"_s)};
    ShiftRepository shifts;
    ExpenseRepository expenses;
    InventoryAuditRepository counts;
    CustomerRepository accounts;
    const Shift shift = test::await(shifts.openShift(1000, cashierId));
    ExpenseCategory rent;
    rent.name = u"Rent"_s;
    const QString categoryId = test::await(expenses.createExpenseCategory(rent)).id;

    const qint64 prices[] = {250, 1999, kTop, kMoneyLimit, kMax};
    const double quantities[] = {0.5, 1, 3, 1e9, 2e9, kInf, -kInf, kNaN};
    const qint64 amounts[] = {1500, kTop, kMoneyLimit, kMax, -5, std::numeric_limits<qint64>::min()};
    qint64 drawer = 1000; // the opening cash
    QList<Sale> sales;

    for (int step = 0; step < 90; ++step) {
        // Sales take two of the five draws, so returns soon have something to work on.
        switch (pick(5)) {
        case 0:
        case 1: { // a sale
            test::SaleDraft sale;
            const int lines = 1 + pick(3);
            Wide subtotal = 0;
            try {
                for (int i = 0; i < lines; ++i) {
                    const Product& product = products[pick(int(products.size()))];
                    sale.items.append(line(product, any(quantities), any(prices)));
                    subtotal += sale.items.last().grossAmount();
                }
            } catch (const ValidationException&) {
                ++refused; // a line past 2^63 cannot even be priced
                break;
            }
            // Such a subtotal cannot be held in the sale's 64-bit field. The step is dropped and
            // counts as neither committed nor refused.
            if (subtotal > kMax) {
                break;
            }
            const std::optional<QString> customer
                = pick(2) ? std::optional(customers[pick(int(customers.size()))].id) : std::nullopt;
            sale.sale.id = newId();
            sale.sale.customerId = customer;
            sale.sale.userId = cashierId;
            sale.sale.shiftId = shift.id;
            sale.sale.subtotal = static_cast<qint64>(subtotal);
            sale.sale.total = sale.sale.subtotal;
            const qint64 total = sale.sale.total;
            switch (pick(4)) {
            case 0: // exact cash, or cash with change
                sale.payments = {payment(u"cash"_s, total)};
                // The margin keeps total + 300 from overflowing. A total of 1999 is paid with 2299
                // and 300 change, so the drawer gains 1999.
                if (total < kMax - 300 && pick(2)) {
                    sale.payments = {payment(u"cash"_s, total + 300)};
                    sale.sale.changeAmount = 300;
                }
                break;
            case 1: // part on the account
                // The second part is what the division leaves, so both always add up to the total:
                // 1999 is split into 666 and 1333.
                sale.payments = {payment(u"card"_s, total / 3), payment(u"credit"_s, total - total / 3)};
                break;
            case 2: // payments whose 64-bit sum wraps round to the total
                // Twice kMax is 2^64 - 2, so adding total + 2 lands on the total again in 64 bits:
                // for 500 the third payment is 502. The sum is made unsigned because signed
                // overflow is undefined.
                sale.payments = {payment(u"cash"_s, kMax), payment(u"card"_s, kMax),
                    payment(u"cash"_s, static_cast<qint64>(static_cast<quint64>(total) + 2))};
                break;
            default: // two of the largest amounts, the rest as change
                sale.payments = {payment(u"cash"_s, kTop), payment(u"cash"_s, kTop)};
                // Calculated in 128 bits and held at 0, so a total above both payments does not
                // produce negative change.
                sale.sale.changeAmount = static_cast<qint64>(std::max<Wide>(0, Wide(2) * kTop - total));
                break;
            }
            if (attempt([&] { sales.append(create(sale)); })) {
                // Only cash reaches the drawer, and change leaves it. Card and account payments do
                // not touch it.
                for (const SalePayment& p : std::as_const(sale.payments)) {
                    drawer += p.method == u"cash"_s ? p.amount : 0;
                }
                drawer -= sale.sale.changeAmount;
            }
            break;
        }
        case 2: { // a return of part of a stored sale
            if (sales.isEmpty()) {
                break;
            }
            const Sale& sale = sales[pick(int(sales.size()))];
            const QList<SaleItem> lines = linesOf(sale);
            const SaleItem& sold = lines[pick(int(lines.size()))];
            const double left = sold.qty - sold.returnedQty;
            // For a line of 3 with 1 returned, left is 2 and the tries are 2, 1, 3, infinity and
            // NaN; 3 is one more than can come back.
            const double tried[] = {left, left / 2, left + 1, kInf, kNaN};
            const double qty = any(tried);
            // The refund is worked out for a finite quantity no larger than what is left, while
            // the return line below carries the raw one. The query supplies what was already
            // refunded for this line.
            ReturnLineDraft draft{sold, std::isfinite(qty) ? std::min(qty, left) : 0.0, true,
                scalar(u"SELECT COALESCE(SUM(line_total), 0) FROM return_items WHERE sale_item_id = ?"_s,
                    {sold.id})
                    .toLongLong()};
            const QList<SaleReturnItem> items{returnOf(sold, qty, draft.refundAmount())};
            SaleReturn ret = returnFor(sale, items, sale.customerId && pick(2) ? u"credit"_s : u"cash"_s);
            ret.shiftId = shift.id;
            // One return in five claims 1 to 1000 more than its lines add up to. The query on
            // returns at the end would find it if it had been stored.
            if (pick(5) == 0) {
                ret.total = ret.total + 1 + pick(1000); // a forged header
            }
            // The attempt stands first because it does the writing and must run for either refund
            // method. Only a stored cash refund then lowers the drawer.
            if (attempt([&] { test::await(returnRepo.createReturn(items, ret)); })
                && ret.refundMethod == u"cash"_s) {
                drawer -= ret.total;
            }
            break;
        }
        case 3: { // an expense from the drawer, or a payment on an account
            if (pick(2)) {
                Expense expense;
                expense.categoryId = categoryId;
                expense.amount = any(amounts);
                expense.description = u"Paid out"_s;
                expense.userId = cashierId;
                expense.shiftId = shift.id;
                expense.expenseDate = Clock::current().now();
                if (attempt([&] { test::await(expenses.insertExpense(expense)); })) {
                    drawer -= expense.amount;
                }
            } else {
                const qint64 amount = any(amounts);
                attempt([&] {
                    // Payments go in negated: 1500 is written as -1500. The lowest 64-bit value
                    // has no positive counterpart, and negating it would overflow, so it is passed
                    // as it is.
                    test::await(accounts.addTransaction({.customerId = customers[pick(2)].id,
                        .amount = amount == std::numeric_limits<qint64>::min() ? amount : -amount,
                        .type = u"payment"_s}));
                });
            }
            break;
        }
        default: { // a stock count, reconciled
            const InventoryAudit audit
                = test::await(counts.startAudit(std::nullopt, std::nullopt, cashierId));
            const QList<InventoryAuditItem> items = test::await(counts.listAuditItems(audit.id, 1)).items;
            const InventoryAuditItem& item = items[pick(int(items.size()))];
            const double tried[] = {item.expectedQty, item.expectedQty + 2.5, 0, 1e17, kInf, kNaN, -1};
            // The result is ignored on purpose: completing the audit is tried even when the count
            // was refused.
            attempt([&] { test::await(counts.recordAuditCount(item.id, any(tried))); });
            // A refused completion is followed by a cancel, so the audit is not left open for the
            // steps after it.
            if (!attempt([&] { test::await(counts.completeAudit(audit.id, true)); })) {
                test::await(counts.cancelInventoryAudit(audit.id));
            }
            break;
        }
        }
    }
    // Guards against a run in which almost everything was refused or accepted, since the checks
    // below would then prove little.
    EXPECT_GT(committed, 20);
    EXPECT_GT(refused, 20);

    for (const Product& product : products) {
        const double moved = scalar(
            u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE product_id = ?"_s, {product.id})
                                 .toDouble();
        const double stock = stockOf(product.id);
        // Stocks are doubles whose rounding depends on the order of adding, so the tolerance grows
        // with the stock: a millionth of it, and at least 1e-6.
        EXPECT_NEAR(stock, initialStock.value(product.id) + moved, 1e-6 * std::max(1.0, std::abs(stock)))
            << product.name.toStdString();
        // An infinite stock would make the tolerance above infinite too, so this is checked
        // separately.
        EXPECT_TRUE(std::isfinite(stock)) << product.name.toStdString();
    }
    for (const Customer& customer : customers) {
        // Fetches three figures that must agree: the stored balance, the sum of the ledger and the
        // balance noted on its latest entry. Ordering by rowid finds that entry even if several
        // share the same time.
        const ValueRow row
            = rows(u"SELECT credit_balance, (SELECT COALESCE(SUM(amount), 0) FROM"
                   " customer_transactions WHERE customer_id = c.id) AS ledger, (SELECT"
                   " balance_after FROM customer_transactions WHERE customer_id = c.id ORDER BY"
                   " rowid DESC LIMIT 1) AS last FROM customers c WHERE id = ?"_s,
                {customer.id})
                  .first();
        const qint64 balance = row.value(u"credit_balance"_s).toLongLong();
        EXPECT_EQ(balance, row.value(u"ledger"_s).toLongLong()) << customer.name.toStdString();
        EXPECT_EQ(balance, row.value(u"last"_s).toLongLong()) << customer.name.toStdString();
        EXPECT_TRUE(isMoneyInRange(balance));
    }
    // Counts sales that break one of three rules: paid less change is the total, the total is the
    // sum of the lines, and refunds do not exceed the total.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sales WHERE paid_amount - change_amount <> total"
                     " OR total <> (SELECT SUM(line_total) FROM sale_items WHERE sale_id = sales.id)"
                     " OR total < (SELECT COALESCE(SUM(total), 0) FROM returns WHERE sale_id = sales.id)"_s)
                  .toInt(),
        0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM returns r WHERE total <>"
                     " (SELECT SUM(line_total) FROM return_items WHERE return_id = r.id)"_s)
                  .toInt(),
        0);

    // The summaries that sum all of it still add up, and the drawer is what went in and out.
    const ShiftSummary summary = test::await(shifts.loadSummary(shift.id));
    EXPECT_EQ(summary.expectedCash, drawer);
    // The refused close must leave the shift open, because the next line closes the same shift.
    EXPECT_THROW(test::await(shifts.closeShift(shift.id, kMax, std::nullopt)), ValidationException);
    const Shift closed = test::await(shifts.closeShift(shift.id, 0, std::nullopt));
    EXPECT_EQ(closed.expectedCash, std::optional(drawer));
    // The difference is counted less expected cash. With 0 counted, it is the whole drawer with
    // its sign reversed.
    EXPECT_EQ(closed.cashDifference, std::optional(-drawer));
    EXPECT_NO_THROW(test::await(expenses.monthSummary(Clock::current().now(), {})));
}

} // namespace
} // namespace zavod

/*
 * Runs a long pseudo-random sequence of sales, returns and voids against the database and checks
 * the bookkeeping after each step. The fixture keeps the products and customers that the sequence
 * uses, and a ledger of its own, `owed`, which the test updates alongside the repositories.
 * expectInvariants then compares the stored tables with each other and with that ledger. Steps
 * that throw are compared with a snapshot taken just before them.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "returns_fixture.h"
#include "sales/return_line_draft.h"

#include <QHash>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ReturnInvariantTest : public test::ReturnsTest {
protected:
    // The number of rows that break `sql`'s rule; the query returns one column "bad".
    int violations(const QString& sql) { return scalar(sql).toInt(); }

    // Reads the tables with plain SQL, so a running value kept in one column is held against the
    // rows it sums up. Quantities are doubles and get a tolerance; money is whole units and must
    // match exactly. `products` and `customers` must be filled first, as the loops below check
    // just what they list. `step` serves to find the failing step in the output.
    void expectInvariants(int step)
    {
        // returned_qty is the sum of the line's returned items and stays within its quantity.
        EXPECT_EQ(violations(u"SELECT COUNT(*) FROM sale_items si WHERE"
                             " abs(si.returned_qty - (SELECT COALESCE(SUM(ri.qty), 0) FROM return_items ri"
                             " WHERE ri.sale_item_id = si.id)) > 1e-9 OR si.returned_qty > si.qty + 1e-9"_s),
            0)
            << "step " << step;
        // Refunds of a line stay within its total and reach it once the line is fully returned.
        EXPECT_EQ(violations(u"SELECT COUNT(*) FROM (SELECT si.line_total AS total, si.qty AS qty,"
                             " si.returned_qty AS returned, (SELECT COALESCE(SUM(ri.line_total), 0) FROM"
                             " return_items ri WHERE ri.sale_item_id = si.id) AS refunded FROM sale_items si)"
                             " WHERE refunded > total OR (returned >= qty - 1e-9 AND refunded <> total)"_s),
            0)
            << "step " << step;
        // A return's header must agree with its items, and its subtotal with its total, since tax
        // is not kept apart on a return.
        EXPECT_EQ(
            violations(u"SELECT COUNT(*) FROM returns r WHERE r.total <> (SELECT COALESCE(SUM(line_total), 0)"
                       " FROM return_items WHERE return_id = r.id) OR r.subtotal <> r.total"_s),
            0)
            << "step " << step;
        // The status follows the returns.
        EXPECT_EQ(violations(u"SELECT COUNT(*) FROM (SELECT s.status AS status,"
                             " (SELECT COUNT(*) FROM returns WHERE sale_id = s.id) AS returns,"
                             " (SELECT COUNT(*) FROM sale_items WHERE sale_id = s.id AND"
                             "   returned_qty < qty - 1e-9) AS open FROM sales s) WHERE NOT ("
                             " (returns = 0 AND status IN ('completed', 'cancelled'))"
                             " OR (returns > 0 AND open = 0 AND status = 'returned')"
                             " OR (returns > 0 AND open > 0 AND status = 'partially_returned'))"_s),
            0)
            << "step " << step;
        // Every product's stock is its start plus its journal.
        for (const Product& product : std::as_const(products)) {
            // The opening stock is not in the journal, so it is added below: after selling 1.5 and
            // restocking 0.5 the journal sums to -1 and the stock must be 39. Goods returned
            // without restocking leave no movement.
            const double journal = scalar(
                u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE product_id = ?"_s, {product.id})
                                       .toDouble();
            EXPECT_NEAR(stockOf(product.id), kInitialStock + journal, 1e-6) << "step " << step;
        }
        // Balances are the sum of their entries and the newest balance_after, and what the
        // sequence booked; points never go below 0.
        for (const Customer& customer : std::as_const(customers)) {
            // Reads the balance and both of its sources in one query, so they describe the same
            // moment. rowid gives the order of insertion, which still tells entries apart when
            // they share a timestamp.
            const ValueRow row
                = rows(u"SELECT c.credit_balance AS balance, c.loyalty_points AS points,"
                       " (SELECT COALESCE(SUM(amount), 0) FROM customer_transactions WHERE"
                       "   customer_id = c.id) AS entries,"
                       " (SELECT balance_after FROM customer_transactions WHERE customer_id = c.id"
                       "   ORDER BY rowid DESC LIMIT 1) AS newest FROM customers c WHERE c.id = ?"_s,
                    {customer.id})
                      .first();
            const qint64 balance = row.value(u"balance"_s).toLongLong();
            EXPECT_EQ(balance, row.value(u"entries"_s).toLongLong()) << "step " << step;
            // A customer without entries has no newest balance; the sum above, 0 in that case, has
            // already covered the balance.
            if (!row.value(u"newest"_s).isNull()) {
                EXPECT_EQ(balance, row.value(u"newest"_s).toLongLong()) << "step " << step;
            }
            // A customer who has not bought or been refunded on credit is not in the hash, and
            // value() then gives 0. The balance may be negative, after a credit refund for goods
            // paid in cash.
            EXPECT_EQ(balance, owed.value(customer.id)) << "step " << step;
            EXPECT_GE(row.value(u"points"_s).toLongLong(), 0) << "step " << step;
        }
    }

    static constexpr double kInitialStock = 40.0;
    QList<Product> products;
    QList<Customer> customers;
    // The expected balance by customer id: credit payments raise it, credit refunds and voids of
    // credit sales lower it. It is kept without reading the stored balance, so an error there
    // cannot hide in both.
    QHash<QString, qint64> owed;
};

// Random sales, returns of parts and of the rest with fractional quantities, restock on and off,
// cash and credit refunds, voids, refused steps and steps whose transaction fails after the
// last write: after every step the returns, statuses, stock and accounts still add up, and a
// failed step has changed nothing and announced nothing.
TEST_F(ReturnInvariantTest, ReturnsVoidsAndFailuresKeepEverythingConsistent)
{
    for (const QString& name : {u"Cola"_s, u"Rice"_s, u"Soap"_s, u"Tea"_s}) {
        // The size is read before the append, so the prices are 300, 511, 722 and 933. Shares of
        // such amounts often need rounding, which the refund rule has to absorb.
        products.append(addProduct(name, kInitialStock, 300 + 211 * products.size()));
    }
    for (const QString& name : {u"Huda"_s, u"Rami"_s, u"Sara"_s}) {
        customers.append(addCustomer(name));
    }
    // Without a rate sales earn no points, and the check that points stay at 0 or above would test
    // nothing.
    setSetting(u"loyalty_points_per_currency"_s, u"0.5"_s);

    // The fixed seed makes a failing step repeatable. The engine's numbers are set by the standard
    // but the distribution's are not, so another standard library may run a different sequence.
    std::mt19937 random(20261216);
    // Gives 0 to below - 1; both bounds of the distribution are inclusive, hence the subtraction.
    auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    // Sales draw from all six; partial returns draw from the first three, so the small ones must
    // stay in front.
    const double quantities[] = {0.25, 0.5, 1, 1.5, 2, 3};
    QList<Sale> sales;
    int returnsDone = 0;
    int voidsDone = 0;
    int failures = 0;

    for (int step = 0; step < 140; ++step) {
        // The first step has to be a sale, as there is nothing to return or void yet. After that,
        // out of ten draws 0 to 2 sell, 3 to 7 return and 8 to 9 void.
        const int action = sales.isEmpty() ? 0 : pick(10);
        if (action < 3) {
            QList<SaleItem> items;
            for (int i = 0, n = 1 + pick(3); i < n; ++i) {
                const Product& product = products[pick(int(products.size()))];
                SaleItem item = line(product, quantities[pick(6)], product.salePrice);
                // About a third of the lines get a seventh off, so that refunds must follow the
                // line total and not quantity times price.
                item.discountAmount = pick(3) == 0 ? item.grossAmount() / 7 : 0;
                item.lineTotal = item.grossAmount() - item.discountAmount;
                items.append(item);
            }
            // One value more than there are customers: the last one stands for a sale without a
            // customer.
            const int who = pick(int(customers.size()) + 1);
            const std::optional<QString> customerId
                = who < customers.size() ? std::optional(customers[who].id) : std::nullopt;
            test::SaleDraft sale = draft(items, customerId);
            // Half of the sales to a customer involve credit, for the whole total or for about
            // half. With a total of 1001 the half case gives 1001 - 500 = 501 on credit and 500 in
            // cash, so the odd unit is not lost.
            const qint64 credit
                = customerId && pick(2) == 0 ? sale.sale.total - pick(2) * (sale.sale.total / 2) : 0;
            sale.payments = {payment(u"cash"_s, sale.sale.total - credit)};
            if (credit > 0) {
                sale.payments.append(payment(u"credit"_s, credit));
                owed[*customerId] += credit;
            }
            sale.sale.paidAmount = sale.sale.total;
            sales.append(create(sale));
        } else if (action < 8) {
            // The sales in the list are copies from the time of creation; the stored one has the
            // present state. Cancelled and fully returned sales stay in the list, so a pick can
            // also lead to a refused return.
            const Sale sale = test::await(repo.getById(sales[pick(int(sales.size()))].id)).value();
            // Refunds as the till computes them, from what is stored.
            QList<SaleReturnItem> items;
            for (const SaleItem& stored : linesOf(sale)) {
                const double remaining = stored.qty - stored.returnedQty;
                // A rest within the tolerance counts as fully returned. One in three open lines is
                // left out as well, so `items` can end up empty, which is one of the refused
                // cases.
                if (remaining <= 1e-9 || pick(3) == 0) {
                    continue;
                }
                ReturnLineDraft draftLine;
                draftLine.item = stored;
                // Half the time the whole rest, which closes the line and must bring its refunds
                // to the line total exactly; otherwise at most 1 and no more than the rest.
                draftLine.qty = pick(2) == 0 ? remaining : std::min(remaining, quantities[pick(3)]);
                // SUM over no rows is NULL, not 0, which keeps "nothing stored" apart from a
                // stored refund of 0.
                const QVariant refunded = scalar(
                    u"SELECT SUM(line_total) FROM return_items WHERE sale_item_id = ?"_s, {stored.id});
                if (!refunded.isNull()) {
                    draftLine.refundedBefore = refunded.toLongLong();
                }
                items.append(returnOf(stored, draftLine.qty, draftLine.refundAmount(), pick(2) == 0));
            }
            const bool credit = sale.customerId && pick(2) == 0;
            const QString method = credit ? u"credit"_s : u"cash"_s;
            // One draw in six alters a quantity, another one in six aborts the transaction; the
            // remaining four send the return as computed.
            const int how = pick(6);
            if (how == 0 && !items.isEmpty()) {
                items.first().qty += 0.5; // past what is left
            }
            // Snapshot and cleared events belong right before the attempt, so that a difference
            // found in the catch block comes from this step.
            const test::ReturnState before = returnState();
            events.clear();
            const SaleReturn ret = returnFor(sale, items, method);
            try {
                if (how == 1) {
                    // The transaction fails after its last write.
                    test::await(repo.db().transaction([items, ret](Connection& tx) {
                        // Works on the transaction's own connection, so the throw that follows has
                        // to undo all of its writes. If the return is refused by itself, that
                        // exception ends up in the same catch block.
                        ReturnRepository::createReturn(tx, items, ret, Actor{}, nowIso());
                        throw std::runtime_error("disk full");
                    }));
                } else {
                    test::await(returnRepo.createReturn(items, ret));
                }
                ++returnsDone;
                if (credit) {
                    // Reached just when the return was stored; a refused or aborted one must leave
                    // the ledger as it is.
                    owed[*sale.customerId] -= ret.total;
                }
            } catch (const std::exception&) {
                ++failures;
                EXPECT_EQ(returnState(), before) << "step " << step;
                EXPECT_TRUE(changeEvents().isEmpty()) << "step " << step;
            }
        } else {
            const Sale sale = sales[pick(int(sales.size()))];
            const test::ReturnState before = returnState();
            events.clear();
            // One void in four is made to fail after its writes, in the same way as the returns
            // above.
            const bool failLast = pick(4) == 0;
            try {
                if (failLast) {
                    const QString id = sale.id;
                    test::await(repo.db().transaction([id](Connection& tx) {
                        SaleRepository::voidSale(tx, id, u"test"_s, Actor{}, nowIso());
                        throw std::runtime_error("disk full");
                    }));
                } else {
                    test::await(repo.voidSale(sale.id, u"test"_s));
                }
                ++voidsDone;
                if (sale.customerId) {
                    // Just the part paid on credit comes off the balance: 501 for a total of 1001
                    // split as above. The status rule does not let a sale with returns be
                    // cancelled, so no credit refund has to be taken into account here.
                    const qint64 credit = scalar(u"SELECT COALESCE(SUM(amount), 0) FROM sale_payments"
                                                 " WHERE sale_id = ? AND method = 'credit'"_s,
                        {sale.id})
                                              .toLongLong();
                    owed[*sale.customerId] -= credit;
                }
            } catch (const std::exception&) {
                ++failures;
                EXPECT_EQ(returnState(), before) << "step " << step;
                EXPECT_TRUE(changeEvents().isEmpty()) << "step " << step;
            }
        }
        expectInvariants(step);
        // Stops at the first broken step, since later steps build on the same data and would bury
        // the cause under repeated failures.
        if (HasFailure()) {
            break;
        }
    }

    // The sequence reached every kind of step.
    EXPECT_GT(returnsDone, 10);
    // `failures` counts refused and aborted steps of both kinds. These minimums guard against a
    // change in the draws that would leave the checks above with little to check.
    EXPECT_GT(voidsDone, 2);
    EXPECT_GT(failures, 10);
    // Counts the sales that ended in this state, not those that passed through it.
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM sales WHERE status = 'returned'"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM sales WHERE status = 'partially_returned'"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM return_items WHERE restock = 0"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM returns WHERE refund_method = 'credit'"_s).toInt(), 0);
}

} // namespace
} // namespace zavod

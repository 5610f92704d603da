/*
 * Runs a long random mix of purchases, payments, cancellations and sales against the database and
 * checks after each step that the books still agree. Each step reads the current rows first, works
 * out whether the operation must succeed or be refused, and passes that verdict to a common runner
 * that also checks a refusal changed nothing. The checks then compare figures stored in one place
 * with the same figures summed from another. The choices come from one seeded generator, and the
 * loop stops at the first failure.
 */
#include "core/clock.h"
#include "purchases/purchases_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What a purchase line may be for.
struct Bought {
    QString productId;
    // Without a variant, stock and cost are kept on the product row itself; with one, on the
    // variant's row.
    std::optional<QString> variantId;
    std::optional<QString> variantName;
};

// Holds the goods and suppliers the random steps choose from, the steps themselves and the checks
// run after them.
class PurchaseInvariantTest : public test::PurchasesTest {
protected:
    void SetUp() override
    {
        PurchasesTest::SetUp();
        for (const QString& name : {u"Rice"_s, u"Oil"_s, u"Sugar"_s, u"Tea"_s}) {
            items.append({addProduct(name, 0, 100).id, std::nullopt, std::nullopt});
        }
        const QString coffee = addProduct(u"Coffee"_s, 0).id;
        // The two variants go in last, because the checks find their parent product through the
        // last item.
        items.append({coffee, addVariant(coffee, u"Small"_s, 0, 300, 150, true, 0), u"Small"_s});
        items.append({coffee, addVariant(coffee, u"Large"_s, 0, 500, 250, true, 1), u"Large"_s});
        for (const QString& name : {u"Acme"_s, u"Bright"_s, u"Cedar"_s}) {
            supplierIds.append(addSupplier(name).id);
        }
    }

    // Gives 0 to n - 1 and needs n above 0, which callers ensure by returning early or drawing
    // only when there is an amount to split. One more or one fewer draw shifts the later choices
    // of the run.
    int pick(int n) { return int(rng() % unsigned(n)); }

    // Runs one step that must succeed, or, when `fails`, must throw an AppException and leave every
    // table, the audit trail and the events as they were.
    void step(const std::string& label, bool fails, const std::function<void()>& run)
    {
        if (!fails) {
            // A throw here leaves only this function, not the test, which is why the main loop
            // looks for failures itself.
            ASSERT_NO_THROW(run()) << label;
            return;
        }
        const test::PurchaseTables before = tables();
        const qsizetype seen = events.events().size();
        EXPECT_THROW(run(), AppException) << label;
        EXPECT_EQ(tables(), before) << label;
        EXPECT_EQ(events.events().size(), seen) << label;
    }

    void recordPurchase(int index)
    {
        QList<PurchaseItem> lines;
        // One to four lines, and the same item may come up twice in one purchase.
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i) {
            const Bought& b = items[pick(int(items.size()))];
            // Quantities run from 0.5 to 4.0 in halves, which a double holds exactly, and costs
            // from 50 to 499. A draw of 2 gives 0.5 x 3 = 1.5.
            lines.append(line(b.productId, 0.5 * (1 + pick(8)), 50 + pick(450), b.variantId, b.variantName));
        }
        const bool walkIn = pick(4) == 0;
        Purchase p = purchaseOf(lines, walkIn ? std::nullopt : std::optional<QString>(supplierIds[pick(3)]));
        const int paidKind = pick(3);
        // Nothing, the full total or a part from 0 to total - 1. The smallest possible total is
        // 0.5 x 50 = 25, so the draw has a range above zero.
        p.paidAmount = paidKind == 0 ? 0 : paidKind == 1 ? p.total : pick(int(p.total));
        const bool fails = pick(8) == 0;
        if (fails) {
            // The bad quantity is set after the total was worked out and only on the last line, so
            // valid lines before it must not leave rows behind when the purchase is refused.
            lines.last().qty = pick(2) == 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
        }
        step("create " + std::to_string(index), fails, [&] { create(lines, p); });
    }

    void payPurchase(int index)
    {
        // Cancelled and fully paid purchases are chosen too, since paying them must be refused.
        // Ordering by rowid ties a draw to the order of insertion.
        const ValueRows open
            = rows(u"SELECT id, total - paid_amount AS unpaid, status FROM purchases ORDER BY rowid"_s);
        if (open.isEmpty()) {
            return;
        }
        const ValueRow& chosen = open[pick(int(open.size()))];
        const qint64 unpaid = chosen.value(u"unpaid"_s).toLongLong();
        const bool cancelled = chosen.value(u"status"_s).toString() == u"cancelled"_s;
        const bool overpay = pick(6) == 0;
        const bool fails = cancelled || unpaid < 1 || overpay;
        // With 300 unpaid, an overpayment is 301 and a fair one lies between 1 and 300; with
        // nothing unpaid the amount is 1. A cancelled purchase may get an amount that would
        // otherwise fit, so its status alone has to cause the refusal.
        const qint64 amount = overpay || unpaid < 1 ? unpaid + 1 : 1 + pick(int(unpaid));
        const QString id = chosen.value(u"id"_s).toString();
        step("payment " + std::to_string(index), fails,
            [&] { test::await(purchases.recordPayment(id, amount)); });
    }

    void paySupplier(int index)
    {
        const QString id = supplierIds[pick(3)];
        const qint64 balance = balanceOf(id);
        const bool fails = balance < 1 || pick(6) == 0;
        // One unit above the balance is the smallest amount that must be refused; with a balance
        // of 0 that is 1.
        const qint64 amount = fails ? balance + 1 : 1 + pick(int(balance));
        step("supplier payment " + std::to_string(index), fails,
            [&] { test::await(suppliers.applyPayment(id, amount, u"Cash"_s)); });
    }

    void cancelPurchase(int index)
    {
        const ValueRows all = rows(u"SELECT id, status FROM purchases ORDER BY rowid"_s);
        if (all.isEmpty()) {
            return;
        }
        const ValueRow& chosen = all[pick(int(all.size()))];
        // A purchase can be cancelled once; choosing it again must fail and leave its stock and
        // balance alone.
        const bool fails = chosen.value(u"status"_s).toString() == u"cancelled"_s;
        const QString id = chosen.value(u"id"_s).toString();
        step("cancel " + std::to_string(index), fails, [&] { test::await(purchases.cancel(id)); });
    }

    // Some of the goods leave through the till, so that cancellations may take stock below zero.
    void sellSome()
    {
        const Bought b = items[pick(int(items.size()))];
        sell(b.productId, 0.5, b.variantId);
    }

    void checkInvariants(int index)
    {
        const std::string at = "after step " + std::to_string(index);
        // The stored balance must match three other figures: the sum of the ledger, the unpaid
        // rest of received purchases and the running balance on the newest entry. If 400 of 1000
        // is paid, all show 600. A payment to the account must therefore also reduce what its
        // purchases leave unpaid.
        for (const QString& id : supplierIds) {
            const qint64 balance = balanceOf(id);
            EXPECT_GE(balance, 0) << at;
            EXPECT_EQ(
                scalar(u"SELECT COALESCE(SUM(amount), 0) FROM supplier_transactions WHERE supplier_id = ?"_s,
                    {id})
                    .toLongLong(),
                balance)
                << at;
            EXPECT_EQ(scalar(u"SELECT COALESCE(SUM(total - paid_amount), 0) FROM purchases"
                             " WHERE supplier_id = ? AND status = 'received'"_s,
                          {id})
                          .toLongLong(),
                balance)
                << at;
            const PagedResult<SupplierTransaction> newest = test::await(suppliers.listTransactions(id, 1, 1));
            EXPECT_EQ(newest.items.isEmpty() ? 0 : newest.items[0].balanceAfter, balance) << at;
        }
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*) FROM purchases WHERE paid_amount < 0 OR paid_amount > total"_s).toInt(),
            0)
            << at;
        // Walk-in purchases may have no ledger entry. The null test is needed because comparing a
        // null supplier with <> gives null in SQL, and the row would go uncounted.
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*) FROM supplier_transactions e JOIN purchases p ON p.id = e.reference_id"
                   " WHERE p.supplier_id IS NULL OR p.supplier_id <> e.supplier_id"_s)
                .toInt(),
            0)
            << at;
        for (const Bought& b : items) {
            const QString holder = b.variantId ? u"product_variants"_s : u"products"_s;
            const QString id = b.variantId.value_or(b.productId);
            // Both forms take one parameter. The null test keeps movements of a product's variants
            // out of the product's own sum.
            const QString sameItem
                = b.variantId ? u"variant_id = ?"_s : u"product_id = ? AND variant_id IS NULL"_s;
            const double stock
                = scalar(u"SELECT stock_qty FROM "_s + holder + u" WHERE id = ?"_s, {id}).toDouble();
            const double moved
                = scalar(u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE "_s + sameItem, {id})
                      .toDouble();
            EXPECT_NEAR(stock, moved, 1e-9) << at;
            // The newest purchase line sets the cost price even if its purchase was cancelled
            // later, as the query ignores the status. The rowid settles lines created at the same
            // moment, and an item not yet bought gives no value and is skipped.
            const QVariant lastCost = scalar(u"SELECT unit_cost FROM purchase_items WHERE "_s + sameItem
                    + u" ORDER BY created_at DESC, rowid DESC LIMIT 1"_s,
                {id});
            if (lastCost.isValid()) {
                EXPECT_EQ(
                    scalar(u"SELECT cost_price FROM "_s + holder + u" WHERE id = ?"_s, {id}).toLongLong(),
                    lastCost.toLongLong())
                    << at;
            }
        }
        const QString coffee = items.last().productId;
        // A product with variants carries the sum of their stock, so each change to a variant has
        // to reach the parent row too.
        EXPECT_NEAR(stockOf(coffee),
            scalar(u"SELECT SUM(stock_qty) FROM product_variants WHERE product_id = ?"_s, {coffee})
                .toDouble(),
            1e-9)
            << at;
    }

    std::mt19937 rng{20260314};
    QList<Bought> items;
    QStringList supplierIds;
};

TEST_F(PurchaseInvariantTest, BalancesStockAndCostsAddUpAfterEveryStep)
{
    for (int i = 0; i < 160; ++i) {
        // The first twelve steps only record purchases, so that later ones find something to pay
        // or cancel. After that, of ten draws four record, two pay a purchase, one pays a
        // supplier, two cancel and one sells.
        const int kind = i < 12 ? 0 : pick(10);
        if (kind <= 3) {
            recordPurchase(i);
        } else if (kind <= 5) {
            payPurchase(i);
        } else if (kind == 6) {
            paySupplier(i);
        } else if (kind <= 8) {
            cancelPurchase(i);
        } else {
            sellSome();
        }
        checkInvariants(i);
        // Later steps would build on books that no longer agree and repeat the same failure, so
        // the first bad step is the last one reported.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            break;
        }
    }
    // The sequence reached every kind of state it is meant to cover.
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM purchases WHERE status = 'cancelled'"_s).toInt(), 0);
    // These counts guard the mix itself: a new seed, step count or weighting that no longer
    // reaches one of the states fails here instead of quietly testing less.
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM purchases WHERE supplier_id IS NULL"_s).toInt(), 0);
    EXPECT_GT(
        scalar(u"SELECT COUNT(*) FROM purchases WHERE paid_amount > 0 AND paid_amount < total"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM supplier_transactions WHERE type = 'adjustment'"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM audit_logs WHERE action = 'supplier.payment'"_s).toInt(), 0);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM purchase_items WHERE variant_id IS NOT NULL"_s).toInt(), 0);
}

} // namespace
} // namespace zavod

/*
 * Runs a long random mix of good and bad sales and then checks that stock, money and customer debt
 * still agree. Successful sales are tallied in memory, product by product and customer by
 * customer, while failed ones are merely counted. At the end the tallies are compared with the
 * stock, the stock movements, the sale lines, the payments and the credit balances in the
 * database, so a refusal that left a partial write would show up as a difference.
 */
#include "core/errors.h"
#include "sales/sales_fixture.h"

#include <QHash>

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SaleInvariantTest : public test::SalesTest { };

// Valid and refused sales in a random order: whatever was refused, the stock of every product
// fell by exactly its committed lines, every sale's payments less change give its total, and
// every customer owes exactly the credit parts of their sales.
TEST_F(SaleInvariantTest, StockMoneyAndCreditAddUpOverARandomSequence)
{
    constexpr double kInitialStock = 30.0;
    QList<Product> products;
    for (const QString& name : {u"Cola"_s, u"Chips"_s, u"Soap"_s, u"Rice"_s}) {
        // The price grows with the number of products already in the list, giving 250, 425, 600
        // and 775.
        products.append(addProduct(name, kInitialStock, 250 + 175 * products.size()));
    }
    QList<Customer> customers;
    for (const QString& name : {u"Huda"_s, u"Rami"_s, u"Sara"_s}) {
        customers.append(addCustomer(name));
    }
    setSetting(u"loyalty_points_per_currency"_s, u"0.1"_s);

    // The fixed seed repeats the same sequence on each run with a given standard library, so a
    // failure can be reproduced. Adding or moving a pick shifts all later draws.
    std::mt19937 random(20261216);
    auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const double quantities[] = {0.5, 1, 2, 3};

    QHash<QString, double> soldQty;
    QHash<QString, qint64> owed;
    int committed = 0;
    int refused = 0;
    for (int attempt = 0; attempt < 80; ++attempt) {
        QList<SaleItem> items;
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            const Product& product = products[pick(int(products.size()))];
            SaleItem item = line(product, quantities[pick(4)], product.salePrice);
            // About one line in three gets a tenth off, rounded down by the integer division. The
            // line total must be recomputed afterwards, because create refuses a line whose total
            // is not its gross less its discount.
            item.discountAmount = pick(3) == 0 ? item.grossAmount() / 10 : 0;
            item.lineTotal = item.grossAmount() - item.discountAmount;
            items.append(item);
        }
        // The range is one larger than the list, and the extra value stands for a sale without a
        // customer.
        const int who = pick(int(customers.size()) + 1);
        const std::optional<QString> customerId
            = who < customers.size() ? std::optional(customers[who].id) : std::nullopt;
        test::SaleDraft sale = draft(items, customerId);
        const qint64 total = sale.sale.total;
        switch (pick(5)) {
        case 0: // exact cash
            sale.payments = {payment(u"cash"_s, total)};
            break;
        case 1: // cash with change
            sale.payments = {payment(u"cash"_s, total + 300)};
            sale.sale.changeAmount = 300;
            break;
        case 2: // part on the account; refused without a customer
        case 3:
            // The credit part is the remainder and not two thirds, so nothing is lost to rounding:
            // a total of 1000 splits into 333 and 667.
            sale.payments = {payment(u"card"_s, total / 3), payment(u"credit"_s, total - total / 3)};
            break;
        default: // change that does not add up
            sale.payments = {payment(u"cash"_s, total + 300)};
            // Paying 300 too much and getting 200 back leaves 100 over the total, so this branch
            // is refused whatever the lines are.
            sale.sale.changeAmount = 200;
            break;
        }

        try {
            // The tallies come after create, so an exception skips them and a refused sale adds
            // nothing to what is expected.
            const Sale stored = create(sale);
            ++committed;
            for (const SaleItem& item : std::as_const(sale.items)) {
                soldQty[item.productId] += item.qty;
            }
            for (const SalePayment& p : std::as_const(sale.payments)) {
                if (p.isCredit()) {
                    // The customer id can be dereferenced here because a sale with a credit
                    // payment and no customer has already been refused.
                    owed[*stored.customerId] += p.amount;
                }
            }
        } catch (const AppException&) {
            ++refused;
        }
    }
    // Guards against an empty proof: without enough sales of both kinds the comparisons below
    // would say little.
    ASSERT_GT(committed, 15);
    ASSERT_GT(refused, 15);

    for (const Product& product : std::as_const(products)) {
        // Sale movements are stored as negative quantities, hence the sign change.
        const double movedOut = -scalar(
            u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE product_id = ? AND type = 'sale'"_s,
            {product.id})
                                     .toDouble();
        const double linesSold
            = scalar(u"SELECT COALESCE(SUM(qty), 0) FROM sale_items WHERE product_id = ?"_s, {product.id})
                  .toDouble();
        // Stock, movements and lines are each held against the same tally, so the first mismatch
        // shows which of them went wrong. The tolerance allows for sums of doubles.
        EXPECT_NEAR(kInitialStock - stockOf(product.id), soldQty.value(product.id), 1e-9)
            << product.name.toStdString();
        EXPECT_NEAR(movedOut, soldQty.value(product.id), 1e-9) << product.name.toStdString();
        EXPECT_NEAR(linesSold, soldQty.value(product.id), 1e-9) << product.name.toStdString();
        EXPECT_GE(stockOf(product.id), 0.0);
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sales WHERE paid_amount - change_amount <> total"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sales"_s).toInt(), committed);
    for (const Customer& customer : std::as_const(customers)) {
        const qint64 balance
            = scalar(u"SELECT credit_balance FROM customers WHERE id = ?"_s, {customer.id}).toLongLong();
        const qint64 creditParts
            = scalar(u"SELECT COALESCE(SUM(p.amount), 0) FROM sale_payments p "
                     "JOIN sales s ON s.id = p.sale_id WHERE s.customer_id = ? AND p.method = 'credit'"_s,
                {customer.id})
                  .toLongLong();
        // The balance is checked twice: against the tally from this test and against the credit
        // payments stored for the customer's sales.
        EXPECT_EQ(balance, owed.value(customer.id)) << customer.name.toStdString();
        EXPECT_EQ(balance, creditParts) << customer.name.toStdString();
    }
}

} // namespace
} // namespace zavod

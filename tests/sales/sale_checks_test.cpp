/*
 * Feeds deliberately wrong sales to create and checks both the message of the refusal and that the
 * database stays as it was. The two refusal tests run from tables: a case changes a fresh valid
 * draft, and the loop compares writtenState with a snapshot taken before the first case. Where a
 * draft breaks several rules at once, the expected message also fixes the order in which the
 * checks run. The other tests store sales that just pass and read the resulting amounts back.
 */
#include "core/errors.h"
#include "core/money.h"
#include "sales/sales_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One refused sale: how it differs from a valid one and the message it gets.
struct RefusalCase {
    // Printed when an expectation fails, since the cases of a table share the same lines of the
    // loop.
    const char* name;
    // Edits the draft in place. The customer is handed in as an argument because her id does not
    // exist until SetUp has added her, while the lambdas in the tables capture nothing from the
    // fixture.
    std::function<void(test::SaleDraft&, const Customer&)> change;
    QString message;
};

class SaleChecksTest : public test::SalesTest {
protected:
    void SetUp() override
    {
        // The base setup has to come first: the products, customers and settings added below go
        // into what it prepares.
        SalesTest::SetUp();
        cola = addProduct(u"Cola"_s, 10);
        huda = addCustomer(u"Huda"_s);
        setSetting(u"loyalty_points_per_currency"_s, u"1"_s);
    }

    // Two units of Cola at 10.00, paid 20.00 in cash, no customer.
    test::SaleDraft valid() { return paidInCash({line(cola, 2, 1000)}); }

    Product cola;
    Customer huda;
};

TEST_F(SaleChecksTest, EachCheckRefusesWithItsMessageAndWritesNothing)
{
    using D = test::SaleDraft;
    // A NaN quantity compares false with everything, so a check written as qty <= 0 would let it
    // through; it has to be refused for not being greater than zero. Infinity is greater than zero
    // and is caught by the range instead. The 2000 in the messages is the gross of the valid line,
    // 2 x 1000.
    const RefusalCase cases[] = {
        {"no items", [](D& d, const Customer&) { d.items.clear(); },
            u"A sale must contain at least one item"_s},
        {"no payments", [](D& d, const Customer&) { d.payments.clear(); },
            u"A sale must have at least one payment"_s},
        {"no items nor payments",
            [](D& d, const Customer&) {
                // With both lists empty the message about items wins, so the items are checked
                // before the payments.
                d.items.clear();
                d.payments.clear();
            },
            u"A sale must contain at least one item"_s},
        {"held", [](D& d, const Customer&) { d.sale.status = u"held"_s; },
            u"Status \"held\" is reserved — use held_orders for carts on hold"_s},
        {"order type", [](D& d, const Customer&) { d.sale.orderType = u"dine-in"_s; },
            u"Unknown order type \"dine-in\""_s},
        {"order type case", [](D& d, const Customer&) { d.sale.orderType = u"Dine_In"_s; },
            u"Unknown order type \"Dine_In\""_s},
        {"negative sale tax", [](D& d, const Customer&) { d.sale.taxAmount = -1; },
            u"Tax cannot be negative"_s},
        {"negative line tax, before any amount",
            [](D& d, const Customer&) {
                // Three faults in one draft: a negative line tax, a zero quantity and negative
                // change. The tax message must come out, which pins the tax check ahead of the
                // checks on quantities and amounts.
                d.items[0].taxAmount = -5;
                d.items[0].qty = 0;
                d.sale.changeAmount = -1;
            },
            u"Tax cannot be negative"_s},
        {"zero quantity", [](D& d, const Customer&) { d.items[0].qty = 0; },
            u"Item \"Cola\": quantity must be greater than zero"_s},
        {"negative quantity", [](D& d, const Customer&) { d.items[0].qty = -2; },
            u"Item \"Cola\": quantity must be greater than zero"_s},
        {"quantity not a number",
            [](D& d, const Customer&) { d.items[0].qty = std::numeric_limits<double>::quiet_NaN(); },
            u"Item \"Cola\": quantity must be greater than zero"_s},
        {"infinite quantity",
            [](D& d, const Customer&) { d.items[0].qty = std::numeric_limits<double>::infinity(); },
            u"Item \"Cola\": quantity must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {"quantity beyond the range", [](D& d, const Customer&) { d.items[0].qty = 2e9; },
            u"Item \"Cola\": quantity must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {"negative unit price", [](D& d, const Customer&) { d.items[0].unitPrice = -1; },
            u"Item \"Cola\": unit price cannot be negative"_s},
        {"negative line discount", [](D& d, const Customer&) { d.items[0].discountAmount = -1; },
            u"Item \"Cola\": discount must be between 0 and the line subtotal (2000)"_s},
        {"line discount above its gross", [](D& d, const Customer&) { d.items[0].discountAmount = 2001; },
            u"Item \"Cola\": discount must be between 0 and the line subtotal (2000)"_s},
        {"rounded gross of a fraction",
            [](D& d, const Customer&) {
                // The gross is 0.5 x 101 = 50.5, rounded to 51, so a discount of 52 is one too
                // many. DiscountEqualToTheRoundedGrossPasses covers the other side of this limit
                // with 51.
                d.items[0].qty = 0.5;
                d.items[0].unitPrice = 101;
                d.items[0].discountAmount = 52;
            },
            u"Item \"Cola\": discount must be between 0 and the line subtotal (51)"_s},
        {"negative line total", [](D& d, const Customer&) { d.items[0].lineTotal = -1; },
            u"Item \"Cola\": line total cannot be negative"_s},
        {"line tax leaves a negative line total",
            [](D& d, const Customer&) {
                // The line total is judged after its tax is taken off: 2000 - 2001 = -1. The total
                // as entered is positive and would pass by itself.
                d.items[0].taxAmount = 2001;
                d.items[0].lineTotal = 2000;
            },
            u"Item \"Cola\": line total cannot be negative"_s},
        {"negative sale discount", [](D& d, const Customer&) { d.sale.discountAmount = -1; },
            u"Sale discount cannot be negative"_s},
        {"sale discount above the subtotal", [](D& d, const Customer&) { d.sale.discountAmount = 2001; },
            u"Sale discount (2001) cannot exceed the subtotal (2000)"_s},
        {"negative change", [](D& d, const Customer&) { d.sale.changeAmount = -1; },
            u"Change amount cannot be negative"_s},
        {"total off", [](D& d, const Customer&) { d.sale.total = 1999; },
            u"Sale total (1999) must equal subtotal - discount (2000)"_s},
        {"sale tax kept in the total is fine, another amount is not",
            [](D& d, const Customer&) {
                // The tax is taken off the total before the comparison, so 2200 - 100 = 2100 is
                // what the message shows against the expected 2000. A total of 2100 would have
                // passed this check.
                d.sale.taxAmount = 100;
                d.sale.total = 2200;
            },
            u"Sale total (2100) must equal subtotal - discount (2000)"_s},
        {"line total other than its subtotal less its discount",
            [](D& d, const Customer&) {
                // The sale's own amounts are left correct, so the wrong line is what gets refused:
                // 2 x 1000 less a discount of 0 is 2000, not 3000.
                d.items[0].lineTotal = 3000;
                d.items[0].discountAmount = 0;
            },
            u"Item \"Cola\": line total must equal the line subtotal less its discount (2000)"_s},
        {"subtotal other than the lines' gross",
            [](D& d, const Customer&) {
                // Here 3000 - 1000 still gives the total of 2000, so the header agrees with
                // itself. The fault shows up when the subtotal is compared with the gross of the
                // lines.
                d.sale.subtotal = 3000;
                d.sale.discountAmount = 1000;
            },
            u"Sale subtotal (3000) must equal the sum of its lines (2000)"_s},
        {"line totals adding up to more than the total",
            [](D& d, const Customer&) {
                // Subtotal, discount, total and payment agree with each other: 2000 - 300 = 1700.
                // The line still totals 2000, and a sale discount that is not reflected in the
                // line totals is refused.
                d.sale.discountAmount = 300;
                d.sale.total = 1700;
                d.payments = {test::SalesTest::payment(u"cash"_s, 1700)};
            },
            u"Line totals (2000) must add up to the sale total (1700)"_s},
        {"notes longer than a note", [](D& d, const Customer&) { d.sale.notes = QString(4001, u'n'); },
            u"Must be at most 4000 characters"_s},
        {"negative payment",
            [](D& d, const Customer&) { d.payments.append(test::SalesTest::payment(u"card"_s, -5)); },
            u"Payment amounts cannot be negative"_s},
        {"credit without a customer",
            [](D& d, const Customer&) { d.payments = {test::SalesTest::payment(u"credit"_s, 2000)}; },
            u"Credit payment requires a customer"_s},
        {"credit with an empty customer id",
            [](D& d, const Customer&) {
                d.sale.customerId = u""_s;
                d.payments = {test::SalesTest::payment(u"credit"_s, 2000)};
            },
            u"Credit payment requires a customer"_s},
        {"credit above the total",
            [](D& d, const Customer& c) {
                // The payment less the change is 2500 - 500 = 2000 and a customer is set, so the
                // sum alone would pass. The separate cap on credit keeps the customer from owing
                // more than the sale is worth.
                d.sale.customerId = c.id;
                d.payments = {test::SalesTest::payment(u"credit"_s, 2500)};
                d.sale.changeAmount = 500;
            },
            u"Credit payment (2500) cannot exceed the sale total (2000)"_s},
        {"payments short",
            [](D& d, const Customer&) { d.payments = {test::SalesTest::payment(u"cash"_s, 1500)}; },
            u"Payments (1500) minus change (0) must equal the sale total (2000)"_s},
        {"change too large",
            [](D& d, const Customer& c) {
                // The customer makes the credit part acceptable, which leaves the sum as the
                // fault: 1500 + 500 - 10 = 1990 instead of 2000.
                d.sale.customerId = c.id;
                d.payments
                    = {test::SalesTest::payment(u"cash"_s, 1500), test::SalesTest::payment(u"credit"_s, 500)};
                d.sale.changeAmount = 10;
            },
            u"Payments (2000) minus change (10) must equal the sale total (2000)"_s},
    };

    // One snapshot serves the whole table. As no case may write anything, a case that does also
    // makes the later comparisons fail, so look at the first failing name.
    const test::WrittenState before = writtenState();
    const int audits = auditCount();
    for (const RefusalCase& c : cases) {
        // A new draft for each case keeps the change of one case from leaking into the next.
        test::SaleDraft sale = valid();
        c.change(sale, huda);
        const QString message = test::messageOf<ValidationException>([&] { create(sale); });
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(writtenState(), before) << c.name;
    }
    EXPECT_EQ(auditCount(), audits);
    // A refused sale must not announce a change either, as listeners would then react to a sale
    // that does not exist.
    EXPECT_TRUE(changeEvents().isEmpty());
}

// Amounts past the money range, which used to wrap in 64 bits or overflow SQLite's SUM later.
TEST_F(SaleChecksTest, AmountsBeyondTheMoneyRangeAreRefusedAndNothingIsWritten)
{
    using D = test::SaleDraft;
    // The money limit itself is already outside the range, so kTop is the largest amount that is
    // accepted. The unit price case below uses the limit, and the next test stores kTop
    // successfully.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kTop = kMoneyLimit - 1;
    const QString outside = u" is outside the supported range of amounts"_s;
    const RefusalCase cases[] = {
        {"payments that wrap to the total",
            [](D& d, const Customer&) {
                // Twice the largest 64-bit integer plus 2002 is 2^64 + 2000, which wraps round to
                // exactly the total of 2000. A comparison after an unchecked sum would accept
                // these payments, so the amounts must be tested one by one before they are added.
                d.payments = {test::SalesTest::payment(u"cash"_s, kMax),
                    test::SalesTest::payment(u"card"_s, kMax), test::SalesTest::payment(u"cash"_s, 2002)};
            },
            u"A payment"_s + outside},
        {"payments each in range whose sum is not",
            [](D& d, const Customer&) {
                // Both payments are allowed amounts, so testing them singly is not enough and the
                // running sum needs its own range check. The change is kept in range so that it is
                // not refused first.
                d.payments
                    = {test::SalesTest::payment(u"cash"_s, kTop), test::SalesTest::payment(u"card"_s, kTop)};
                d.sale.changeAmount = kTop - 1000;
            },
            u"The sum of the payments"_s + outside},
        {"change beyond the range",
            [](D& d, const Customer&) {
                // Payment less change is 2000 and would match the total. Both amounts are out of
                // range, and the expected message shows that the change is looked at before the
                // payments.
                d.payments = {test::SalesTest::payment(u"cash"_s, kMax)};
                d.sale.changeAmount = kMax - 2000;
            },
            u"The change"_s + outside},
        {"unit price", [](D& d, const Customer&) { d.items[0].unitPrice = kMoneyLimit; },
            u"Item \"Cola\": the unit price"_s + outside},
        {"cost price", [](D& d, const Customer&) { d.items[0].costPrice = -kMoneyLimit; },
            u"Item \"Cola\": the cost price"_s + outside},
        {"gross of a large quantity",
            [](D& d, const Customer&) {
                // Quantity and unit price are each acceptable; their product is what leaves the
                // range, so the gross has to be tested after the multiplication.
                d.items[0].qty = 1000;
                d.items[0].unitPrice = kTop;
            },
            u"Item \"Cola\": the line subtotal"_s + outside},
        {"total that the tax would push past the smallest integer",
            [](D& d, const Customer&) {
                // Taking a tax of 1 off the smallest 64-bit integer overflows, which is undefined
                // for signed integers in C++. The range check on the total therefore has to run
                // before the tax is subtracted.
                d.sale.total = std::numeric_limits<qint64>::min();
                d.sale.taxAmount = 1;
            },
            u"The sale total"_s + outside},
        {"subtotal and discount far out but cancelling",
            [](D& d, const Customer&) {
                // The difference is 2000, just like the total, so the two huge amounts hide each
                // other in the subtraction. A range check on the subtotal itself finds them.
                d.sale.subtotal = kMax;
                d.sale.discountAmount = kMax - 2000;
            },
            u"The sale subtotal"_s + outside},
    };

    const test::WrittenState before = writtenState();
    for (const RefusalCase& c : cases) {
        test::SaleDraft sale = valid();
        c.change(sale, huda);
        EXPECT_EQ(test::messageOf<ValidationException>([&] { create(sale); }), c.message) << c.name;
        EXPECT_EQ(writtenState(), before) << c.name;
    }
    EXPECT_TRUE(changeEvents().isEmpty());
}

// Counterpart to the refusals above: one unit below the limit must pass through price, line, total
// and payment without being changed.
TEST_F(SaleChecksTest, AmountsAtTheEdgeOfTheMoneyRangeAreStored)
{
    const Product safe = addProduct(u"Safe"_s, 2, kMoneyLimit - 1);
    test::SaleDraft sale = draft({line(safe, 1, kMoneyLimit - 1)});
    sale.payments = {payment(u"cash"_s, kMoneyLimit - 1)};
    const Sale stored = create(sale);
    EXPECT_EQ(stored.total, kMoneyLimit - 1);
    // SQLite reports an error when an integer SUM overflows, so the amount is read back through
    // SUM and not just from the row.
    EXPECT_EQ(scalar(u"SELECT SUM(amount) FROM sale_payments"_s).toLongLong(), kMoneyLimit - 1);
}

// A draft may arrive with tax included, 5% of 2000 = 100 here, and is stored as if it had none.
// The tax comes off the line total and the sale total, and the tax fields become zero.
TEST_F(SaleChecksTest, TaxIsStoredAsZeroWithTheTotalsReduced)
{
    test::SaleDraft sale = valid();
    // A reference, so the edits below reach the draft that is passed to create.
    SaleItem& item = sale.items[0];
    item.taxRate = 0.05;
    item.taxAmount = 100;
    item.lineTotal = 2100;
    // The header has to carry the same tax as the line for the reduced amounts to agree: 2100 -
    // 100 = 2000 on both. The cash payment from valid() stays at 2000 and so matches the reduced
    // total, not the one entered here.
    sale.sale.taxAmount = 100;
    sale.sale.total = 2100;

    const Sale stored = create(sale);

    EXPECT_EQ(stored.taxAmount, 0);
    EXPECT_EQ(stored.total, 2000);
    EXPECT_EQ(stored.paidAmount, 2000);
    // The rows are read as well as the returned sale, because a correct return value would not
    // prove that the same amounts were stored.
    const ValueRow line = rows(u"SELECT tax_rate, tax_amount, line_total FROM sale_items"_s).first();
    EXPECT_EQ(line.value(u"tax_rate"_s).toDouble(), 0.0);
    EXPECT_EQ(line.value(u"tax_amount"_s).toLongLong(), 0);
    EXPECT_EQ(line.value(u"line_total"_s).toLongLong(), 2000);
    EXPECT_EQ(scalar(u"SELECT tax_amount FROM sales"_s).toLongLong(), 0);
    EXPECT_EQ(scalar(u"SELECT total FROM sales"_s).toLongLong(), 2000);
}

TEST_F(SaleChecksTest, DiscountEqualToTheRoundedGrossPasses)
{
    // The gross of 0.5 x 101 rounds up to 51 and the discount takes off all of it. The limit is
    // inclusive, and a sale that comes to nothing is still a valid sale.
    test::SaleDraft sale = paidInCash({line(cola, 0.5, 101, 51)});
    EXPECT_EQ(sale.sale.total, 0);
    const Sale stored = create(sale);
    EXPECT_EQ(stored.total, 0);
    EXPECT_EQ(scalar(u"SELECT line_total FROM sale_items"_s).toLongLong(), 0);
}

TEST_F(SaleChecksTest, CashWithChangeMustAddUpToTheTotal)
{
    const Product basket = addProduct(u"Basket"_s, 5, 4250);
    test::SaleDraft sale = draft({line(basket, 1, 4250)});
    sale.payments = {payment(u"cash"_s, 5000)};
    // 5000 - 700 = 4300, which is 50 more than the total of 4250.
    sale.sale.changeAmount = 700;
    EXPECT_EQ(test::messageOf<ValidationException>([&] { create(sale); }),
        u"Payments (5000) minus change (700) must equal the sale total (4250)"_s);

    // The same draft goes in again with 5000 - 750 = 4250, so the earlier refusal must not have
    // left anything behind that blocks it.
    sale.sale.changeAmount = 750;
    const Sale stored = create(sale);
    // The paid amount is what was handed over, before change. The total is paidAmount less
    // changeAmount.
    EXPECT_EQ(stored.paidAmount, 5000);
    EXPECT_EQ(stored.changeAmount, 750);
    EXPECT_EQ(stored.total, 4250);
}

} // namespace
} // namespace zavod

/*
 * Checks that sales, lines and payments survive the trip into their tables and back, field by
 * field. The database tests create a sale, then read the raw tables with the record readers and
 * compare whole records with what the create call handed back. Stored text and loosely typed
 * numbers are checked as well. The last two tests need no database: they cover copying a sale with
 * changes and taking the tax off it.
 */
#include "core/clock.h"
#include "sales/sales_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SaleRecordTest : public test::SalesTest {
protected:
    // Reads a whole table in the order of writing through RecordReader<T>, past the repository's
    // own queries, so a fault in a record's mapping shows up by itself.
    template <typename T> QList<T> read(const QString& table)
    {
        return test::await(repo.db().run([table](Connection& c) {
            return c.selectFrom(table, {.orderBy = u"rowid"_s}).all<T, RecordReader<T>>();
        }));
    }
};

TEST_F(SaleRecordTest, RecordsRoundTripThroughTheirRows)
{
    const Product cola = addProduct(u"Cola"_s, 10);
    const Customer huda = addCustomer(u"Huda"_s);
    // 1.5 at 1010 is 1515, less the discount of 15 makes 1500. The fractional quantity has to come
    // back unchanged.
    SaleItem item = line(cola, 1.5, 1010, 15);
    item.variantName = u"Large"_s;
    item.addons = {{u"a1"_s, u"Size"_s, u"Large"_s, 10}};
    item.addonsAmount = 10;
    test::SaleDraft sale = draft({item}, huda.id);
    // The card takes 1000 and credit the rest, so the two payments together cover the total.
    sale.payments = {payment(u"card"_s, 1000), payment(u"credit"_s, sale.sale.total - 1000)};
    sale.payments[0].reference = u"R-77"_s;
    sale.sale.notes = u"by the door"_s;
    // The 125 milliseconds would be lost by any format that keeps only whole seconds.
    const QDateTime time(QDate(2026, 3, 14), QTime(9, 30, 0, 125), Qt::UTC);

    const CreatedSale created = createAt(sale, time);

    const QList<Sale> sales = read<Sale>(u"sales"_s);
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.first(), created.sale);
    EXPECT_EQ(created.sale.createdAt, time);
    EXPECT_EQ(created.sale.updatedAt, time);
    EXPECT_EQ(created.sale.paidAmount, sale.sale.total);
    EXPECT_EQ(created.sale.notes, std::optional<QString>(u"by the door"_s));
    EXPECT_EQ(created.sale.customerId, std::optional<QString>(huda.id));
    // A field that was never set must come back as absent, not as an empty string.
    EXPECT_FALSE(created.sale.orderType.has_value());
    EXPECT_EQ(read<SaleItem>(u"sale_items"_s), created.items);
    EXPECT_EQ(created.items.first().saleId, created.sale.id);
    EXPECT_EQ(created.items.first().createdAt, time);
    EXPECT_EQ(created.items.first().addons, item.addons);
    EXPECT_EQ(read<SalePayment>(u"sale_payments"_s), created.payments);
    EXPECT_EQ(created.payments[0].reference, std::optional<QString>(u"R-77"_s));
    EXPECT_EQ(created.payments[1].createdAt, time);
    // The stored form is pinned as text: UTC with three decimals and a Z. Times compared as
    // strings sort correctly only while every row has this same shape.
    EXPECT_EQ(scalar(u"SELECT created_at FROM sales"_s).toString(), u"2026-03-14T09:30:00.125Z"_s);
}

// A line without add-ons stores NULL, not an empty array, and an amount of 0.
TEST_F(SaleRecordTest, AddonsAreStoredWithTheirKeysInOrderAndNullWithoutAny)
{
    const Product latte = addProduct(u"Latte"_s, 10);
    SaleItem plain = line(latte, 1, 300);
    SaleItem dressed = line(latte, 2, 450);
    dressed.addons = {{u"a1"_s, u"Size"_s, u"Large"_s, 150}, {std::nullopt, u"Sauce"_s, u"Garlic"_s, 0}};
    dressed.addonsAmount = 150;

    create(paidInCash({plain, dressed}));

    const ValueRows stored = rows(u"SELECT addons_json, addons_amount FROM sale_items ORDER BY rowid"_s);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].value(u"addons_json"_s).isNull());
    EXPECT_EQ(stored[0].value(u"addons_amount"_s).toLongLong(), 0);
    // Compared as exact text, so the order id, group, name, price is part of the stored format. An
    // add-on without an id keeps the key and gives it a null value.
    EXPECT_EQ(stored[1].value(u"addons_json"_s).toString(),
        uR"([{"id":"a1","group":"Size","name":"Large","price":150},{"id":null,"group":"Sauce","name":"Garlic","price":0}])"_s);
    EXPECT_EQ(stored[1].value(u"addons_amount"_s).toLongLong(), 150);
    const QList<SaleItem> items = read<SaleItem>(u"sale_items"_s);
    EXPECT_TRUE(items[0].addons.isEmpty());
    EXPECT_EQ(items[1].addons, dressed.addons);
}

TEST_F(SaleRecordTest, StoredNumbersOfEitherKindAreRead)
{
    const Product cola = addProduct(u"Cola"_s, 10);
    create(paidInCash({line(cola, 2, 1000)}));
    // Rows written by other tools may hold reals in money columns and integers in quantities.
    test::await(repo.db().run([](Connection& c) {
        // No WHERE is needed, as the test holds a single sale with a single line. The .7 shows
        // that money is cut down to 2000 and not rounded up to 2001.
        c.execute(u"UPDATE sales SET total = 2000.0, paid_amount = 2000.7"_s);
        c.execute(u"UPDATE sale_items SET qty = 2, unit_price = 1000.0, addons_amount = 150.0"_s);
    }));

    const QList<Sale> sales = read<Sale>(u"sales"_s);
    EXPECT_EQ(sales.first().total, 2000);
    EXPECT_EQ(sales.first().paidAmount, 2000);
    const QList<SaleItem> items = read<SaleItem>(u"sale_items"_s);
    EXPECT_DOUBLE_EQ(items.first().qty, 2.0);
    EXPECT_EQ(items.first().unitPrice, 1000);
    EXPECT_EQ(items.first().addonsAmount, 150);
}

// A field left out keeps its value, and an empty set of changes gives an equal sale.
TEST(SaleCopyWith, ReplacesOnlyTheGivenFields)
{
    Sale sale;
    sale.id = u"s1"_s;
    sale.subtotal = 500;
    sale.total = 500;
    sale.orderType = u"takeaway"_s;

    const Sale same = sale.copyWith({});
    EXPECT_EQ(same, sale);

    // An empty optional that is passed explicitly clears the order type, which is different from
    // not passing it. The unnamed id and subtotal stay as they were.
    const Sale changed = sale.copyWith({.invoiceNo = u"INV-1"_s,
        .taxAmount = 7,
        .total = 480,
        .paidAmount = 480,
        .orderType = std::optional<QString>()});
    EXPECT_EQ(changed.invoiceNo, u"INV-1"_s);
    EXPECT_EQ(changed.taxAmount, 7);
    EXPECT_EQ(changed.total, 480);
    EXPECT_EQ(changed.paidAmount, 480);
    EXPECT_FALSE(changed.orderType.has_value());
    EXPECT_EQ(changed.id, u"s1"_s);
    EXPECT_EQ(changed.subtotal, 500);
}

// The header falls from 3120 to 3000 and the taxed line from 2100 to 2000. A line with a rate but
// no tax amount keeps its 500 and only loses the rate. The lines then add up to 2000 + 500 + 500,
// the same 3000 as the header.
TEST(StripTax, RemovesTaxFromTheHeaderAndFromTaxedLinesOnly)
{
    Sale sale;
    sale.subtotal = 3000;
    sale.taxAmount = 120;
    sale.total = 3120;
    SaleItem taxed;
    taxed.taxRate = 0.05;
    taxed.taxAmount = 100;
    taxed.lineTotal = 2100;
    SaleItem rateOnly;
    rateOnly.taxRate = 0.1;
    rateOnly.lineTotal = 500;
    SaleItem untaxed;
    untaxed.lineTotal = 500;

    const TaxFreeSale out = stripTax(sale, {taxed, rateOnly, untaxed});

    EXPECT_EQ(out.sale.taxAmount, 0);
    EXPECT_EQ(out.sale.total, 3000);
    ASSERT_EQ(out.items.size(), 3);
    EXPECT_EQ(out.items[0].lineTotal, 2000);
    EXPECT_EQ(out.items[0].taxAmount, 0);
    EXPECT_EQ(out.items[0].taxRate, 0.0);
    EXPECT_EQ(out.items[1].lineTotal, 500);
    EXPECT_EQ(out.items[1].taxRate, 0.0);
    // A line that had no tax must come through equal in every field.
    EXPECT_EQ(out.items[2], untaxed);
}

} // namespace
} // namespace zavod

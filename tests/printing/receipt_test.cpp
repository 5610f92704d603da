/*
 * Checks how stored cafe orders become records and how an order becomes a printable receipt. Row
 * maps are sent through an in-memory SQLite database and read back as Order and OrderItem, while
 * cafeOrder builds an order directly for billReceiptForOrder to turn into a Receipt. The remaining
 * tests cover the receipt's fallback values and its labels. Amounts are whole cents, so 350 is
 * shown as $3.50. Two tests set the language on the shared AppTranslations instance, a state that
 * lasts beyond the test that sets it.
 */
#include "cafe/order.h"
#include "cafe/order_receipt.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/connection.h"
#include "printing/printer_config.h"
#include "printing/receipt.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One row of `values` read back through a real result, its columns named after the keys.
template <typename T> T readBack(const QVariantMap& values)
{
    Connection c(u":memory:"_s);
    QStringList columns;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Each key becomes a column alias and its value a bound argument, so {guests: 3} gives
        // SELECT ? AS "guests". Both lists are filled in the same pass, which keeps each argument
        // with its column.
        columns << u"? AS \""_s + it.key() + u'"';
        args << it.value();
    }
    // A SELECT without a table yields exactly one row, so the result is dereferenced without a
    // check.
    return *c.select(u"SELECT "_s + columns.join(u", "_s), args).first<T, RecordReader<T>>();
}

// The line and product ids are derived from the name, so two items in one order need different
// names to have different ids.
OrderItem item(const QString& name, double qty, qint64 unitPrice, QList<LineAddon> addons = {})
{
    OrderItem line;
    line.id = u"i-"_s + name;
    line.orderId = u"o-1"_s;
    line.productId = u"p-"_s + name;
    line.productName = name;
    line.qty = qty;
    line.unitPrice = unitPrice;
    line.addons = std::move(addons);
    return line;
}

Order cafeOrder()
{
    Order order;
    order.id = u"o-1"_s;
    order.orderNo = u"ORD-20260314-0007"_s;
    order.orderType = u"dine_in"_s;
    order.status = u"open"_s;
    order.tableName = u"T4"_s;
    order.waiterName = u"Omar"_s;
    order.guests = 3;
    order.customerName = u"Mona"_s;
    order.customerPhone = u"0100 123 4567"_s;
    // This has to agree with the items below: the latte is 2.5 * (300 + 50) - 25 = 850 and the
    // water 150, together 1000.
    order.total = 1000;
    OrderItem latte = item(u"Latte"_s, 2.5, 300, {{u"a1"_s, u"Milk"_s, u"Oat"_s, 50}});
    latte.notes = u"no sugar"_s;
    latte.variantName = u"Large"_s;
    latte.discountAmount = 25;
    order.items = {latte, item(u"Water"_s, 1, 150)};
    return order;
}

// Holds the order's own columns only. The joined ones, such as table_name and item_count, are left
// out so that a test can add them or check what happens without them.
QVariantMap orderRow()
{
    // A default QVariant is bound as SQL NULL. The fractional guests value is deliberate input:
    // the reader has to turn it into a whole number.
    return {
        {u"id"_s, u"o-1"_s},
        {u"order_no"_s, u"ORD-20260314-0007"_s},
        {u"order_type"_s, u"delivery"_s},
        {u"status"_s, u"billed"_s},
        {u"table_id"_s, QVariant()},
        {u"waiter_id"_s, QVariant()},
        {u"customer_id"_s, QVariant()},
        {u"customer_name"_s, u"Mona"_s},
        {u"customer_phone"_s, u"0100"_s},
        {u"delivery_address"_s, u"Street 9"_s},
        {u"notes"_s, QVariant()},
        {u"guests"_s, 2.9},
        {u"subtotal"_s, 1200},
        {u"discount_amount"_s, 0},
        {u"total"_s, 1200},
        {u"sale_id"_s, QVariant()},
        {u"source"_s, u"phone"_s},
        {u"created_by_type"_s, u"user"_s},
        {u"created_by_id"_s, u"u-1"_s},
        {u"created_by_name"_s, u"Alice"_s},
        {u"revision"_s, 4},
        {u"opened_at"_s, u"2026-03-14T09:00:00.000Z"_s},
        {u"bill_requested_at"_s, QVariant()},
        {u"billed_at"_s, u"2026-03-14T10:00:00.000Z"_s},
        {u"closed_at"_s, QVariant()},
        {u"cancel_reason"_s, QVariant()},
        {u"created_at"_s, u"2026-03-14T09:00:00.000Z"_s},
        {u"updated_at"_s, u"2026-03-14T10:00:00.000Z"_s},
    };
}

QVariantMap itemRow()
{
    // The amounts fit together: 2.5 * (300 + 50) - 25 = 850. The JSON is compared as text after a
    // round trip, so its key order and lack of spaces must match what toRow writes.
    return {
        {u"id"_s, u"i-1"_s},
        {u"order_id"_s, u"o-1"_s},
        {u"product_id"_s, u"p-1"_s},
        {u"variant_id"_s, QVariant()},
        {u"product_name"_s, u"Latte"_s},
        {u"variant_name"_s, u"Large"_s},
        {u"barcode"_s, QVariant()},
        {u"unit"_s, u"pcs"_s},
        {u"qty"_s, 2.5},
        {u"unit_price"_s, 300},
        {u"cost_price"_s, 100},
        {u"addons_json"_s, uR"([{"id":"a1","group":"Milk","name":"Oat","price":50}])"_s},
        {u"addons_amount"_s, 50},
        {u"discount_amount"_s, 25},
        {u"line_total"_s, 850},
        {u"notes"_s, QVariant()},
        {u"added_by_type"_s, u"waiter"_s},
        {u"added_by_id"_s, QVariant()},
        {u"added_by_name"_s, QVariant()},
        {u"position"_s, 1},
        {u"created_at"_s, u"2026-03-14T09:00:00.000Z"_s},
        {u"updated_at"_s, u"2026-03-14T09:00:00.000Z"_s},
    };
}

TEST(CafeOrderRecords, ReadAnOrderWithoutJoinedColumnsFromItsLines)
{
    const OrderItem line = readBack<OrderItem>(itemRow());
    EXPECT_EQ(line.addons, QList<LineAddon>({{u"a1"_s, u"Milk"_s, u"Oat"_s, 50}}));
    // lineTotal() has to give the same amount as the stored line_total column.
    EXPECT_EQ(line.lineTotal(), 850);
    EXPECT_EQ(line.displayName(), u"Latte \u2014 Large"_s);
    EXPECT_EQ(line.addedByType, u"waiter"_s);
    EXPECT_EQ(line.toRow(), itemRow());

    // The query is built by hand here because Order::fromRow also takes the column shape and the
    // order's lines, which readBack has no way to pass.
    Connection c(u":memory:"_s);
    QStringList columns;
    SqlArgs args;
    const QVariantMap values = orderRow();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << u"? AS \""_s + it.key() + u'"';
        args << it.value();
    }
    Result result = c.select(u"SELECT "_s + columns.join(u", "_s), args);
    // The shape is built once from the result's columns, before the first row is fetched, and then
    // handed to fromRow along with the row.
    const Order::Columns shape(result.row());
    ASSERT_TRUE(result.next());
    const Order order = Order::fromRow(result.row(), shape, {line, line});
    // The stored 2.9 is cut down to 2, not rounded to 3.
    EXPECT_EQ(order.guests, 2);
    EXPECT_EQ(order.tableName, std::nullopt);
    // Without the item_count and unit_count columns the figures come from the lines passed in: two
    // lines of 2.5 units give 2 and 5.0.
    EXPECT_EQ(order.itemCount, 2);
    EXPECT_DOUBLE_EQ(order.unitCount, 5.0);
    // An order with status billed still counts as open.
    EXPECT_TRUE(order.isOpen());
    EXPECT_FALSE(order.isDineIn());
    EXPECT_EQ(order.billedAt, QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC));
    QVariantMap stored = orderRow();
    // The fraction was lost on reading, so guests is the one column that differs from the row that
    // went in.
    stored[u"guests"_s] = 2;
    EXPECT_EQ(order.toRow(), stored);
}

TEST(CafeOrderRecords, ReadTheJoinedValuesWhenTheResultHasThem)
{
    // No lines are passed in this case, so the 7 and 9.5 expected below can only come from the
    // joined columns.
    QVariantMap values = orderRow();
    values[u"table_name"_s] = u"T4"_s;
    values[u"waiter_name"_s] = u"Omar"_s;
    values[u"item_count"_s] = 7;
    values[u"unit_count"_s] = 9.5;
    const Order order = readBack<Order>(values);
    EXPECT_EQ(order.tableName, u"T4"_s);
    EXPECT_EQ(order.waiterName, u"Omar"_s);
    EXPECT_EQ(order.itemCount, 7);
    EXPECT_DOUBLE_EQ(order.unitCount, 9.5);
}

TEST(CafeOrderRecords, ShortOrderNumberIsThePartAfterTheLastDash)
{
    EXPECT_EQ(shortOrderNumber(u"ORD-20260314-0007"_s), u"#0007"_s);
    // A number without a dash is returned unchanged and gets no # in front.
    EXPECT_EQ(shortOrderNumber(u"A17"_s), u"A17"_s);
}

TEST(ReceiptFromOrder, BuildsTheUnpaidBillOfACafeOrder)
{
    // The bill is dated from the clock, so a fake one lets the date be compared exactly further
    // down.
    test::ScopedFakeClock clock;
    const QHash<QString, QString> settings{{u"store_name"_s, u"  Corner Cafe  "_s},
        {u"store_address"_s, u" Main St "_s}, {u"store_phone"_s, u"555"_s}};
    const Receipt bill = billReceiptForOrder(cafeOrder(), settings, u"Sara"_s, u"My Store"_s);

    // Blanks around the store name are trimmed, while the address is taken over as it is stored.
    EXPECT_EQ(bill.storeName, u"Corner Cafe"_s);
    EXPECT_EQ(bill.storeAddress, u" Main St "_s);
    ASSERT_EQ(bill.lines.size(), 2);
    const ReceiptLine& latte = bill.lines.at(0);
    // The line's note is appended to the product name in brackets. The variant stays in a field of
    // its own.
    EXPECT_EQ(latte.name, u"Latte (no sugar)"_s);
    EXPECT_EQ(latte.variantName, u"Large"_s);
    // The addon is part of the unit price, 300 + 50 = 350, and the line total is 2.5 * 350 = 875,
    // before any discount. The 25 comes off once, on the whole bill: 875 + 150 - 25 = 1000.
    EXPECT_EQ(latte.unitPrice, 350);
    EXPECT_EQ(latte.total, 875);
    EXPECT_EQ(formatMoney(latte.unitPrice), u"$3.50"_s);
    EXPECT_EQ(formatMoney(latte.total), u"$8.75"_s);
    EXPECT_EQ(bill.subtotal, 875 + 150);
    EXPECT_EQ(bill.discount, 25);
    EXPECT_EQ(bill.total, 1000);
    EXPECT_EQ(bill.number, u"ORD-20260314-0007"_s);
    EXPECT_EQ(bill.barcodeValue(), u"ORD-20260314-0007"_s);
    EXPECT_EQ(bill.date, clock->now());
    EXPECT_EQ(bill.cashierName, u"Sara"_s);
    EXPECT_EQ(bill.customerName, u"Mona"_s);
    EXPECT_TRUE(bill.payments.isEmpty());
    EXPECT_EQ(bill.change, 0);
    EXPECT_TRUE(bill.isBill);
    EXPECT_FALSE(bill.isReturn);
    ASSERT_TRUE(bill.orderInfo);
    // The order info carries the short number, while bill.number above keeps the full one for the
    // barcode. The latte's note is not repeated here, and the last two optional fields stay empty.
    EXPECT_EQ(*bill.orderInfo,
        (ReceiptOrderInfo{u"dine_in"_s, u"#0007"_s, u"T4"_s, u"Omar"_s, 3, u"0100 123 4567"_s, std::nullopt,
            std::nullopt}));
}

TEST(ReceiptFromOrder, AnEmptyStoreNameTakesTheDefault)
{
    // A missing setting and one that holds only blanks must both lead to the default.
    for (const QHash<QString, QString>& settings :
        {QHash<QString, QString>(), QHash<QString, QString>{{u"store_name"_s, u"   "_s}}}) {
        EXPECT_EQ(billReceiptForOrder(cafeOrder(), settings, u"-"_s, u"My Store"_s).storeName, u"My Store"_s);
    }
}

TEST(ReceiptFromOrder, WithNobodySignedInTheBillNamesTheDefaultCashier)
{
    // trKey answers in the current language, so the language is fixed first instead of relying on
    // what an earlier test left behind.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const Receipt bill = billReceiptForOrder(cafeOrder(), {});
    EXPECT_EQ(bill.cashierName, trKey(u"pos.receipt.defaultCashier"_s));
    EXPECT_EQ(bill.storeName, trKey(u"pos.receipt.defaultStore"_s));
    // The two comparisons above would also hold if trKey merely handed back the key. This one
    // shows that a real text was found.
    EXPECT_NE(bill.cashierName, u"pos.receipt.defaultCashier"_s);
}

TEST(Receipt, BarcodeValueFallsBackToTheNumber)
{
    Receipt receipt;
    receipt.number = u" INV-1 "_s;
    EXPECT_EQ(receipt.barcodeValue(), u"INV-1"_s);
    // A barcode text of blanks counts as absent, so the trimmed number is still used. A real text
    // is trimmed as well.
    receipt.barcodeText = u"   "_s;
    EXPECT_EQ(receipt.barcodeValue(), u"INV-1"_s);
    receipt.barcodeText = u" CODE "_s;
    EXPECT_EQ(receipt.barcodeValue(), u"CODE"_s);
}

TEST(Receipt, PrinterDefaultsFillOnlyBlankHeaderAndFooter)
{
    PrinterConfig config;
    config.receiptHeader = u"Printer header"_s;
    config.receiptFooter = u"Printer footer"_s;
    Receipt blank;
    // The header holds only blanks and the footer is left unset; both count as blank and are
    // filled.
    blank.header = u"   "_s;
    const Receipt filled = blank.withPrinterDefaults(config);
    EXPECT_EQ(filled.header, u"Printer header"_s);
    EXPECT_EQ(filled.footer, u"Printer footer"_s);

    Receipt own;
    own.header = u"Own header"_s;
    own.footer = u"Own footer"_s;
    EXPECT_EQ(own.withPrinterDefaults(config), own);
    // With nothing to fill in, the receipt stays exactly as it was, including the blanks in its
    // header.
    EXPECT_EQ(blank.withPrinterDefaults(PrinterConfig()), blank);
}

TEST(ReceiptLabels, OrderTypeTitle)
{
    const ReceiptLabels labels = ReceiptLabels::english();
    struct Case {
        QString type;
        std::optional<QString> table;
        QString title;
    };
    // The table is added only for dine_in and only when its name is not empty, so a delivery with
    // T4 shows no table. An unknown type gets the takeaway title.
    for (const Case& c : {Case{u"dine_in"_s, std::nullopt, u"DINE-IN"_s},
             Case{u"dine_in"_s, u""_s, u"DINE-IN"_s}, Case{u"dine_in"_s, u"T4"_s, u"DINE-IN \u00B7 T4"_s},
             Case{u"delivery"_s, u"T4"_s, u"DELIVERY"_s}, Case{u"takeaway"_s, std::nullopt, u"TAKEAWAY"_s},
             Case{u"other"_s, std::nullopt, u"TAKEAWAY"_s}}) {
        ReceiptOrderInfo info;
        info.orderType = c.type;
        info.tableName = c.table;
        EXPECT_EQ(labels.orderTypeTitle(info), c.title) << c.type.toStdString();
    }
}

TEST(ReceiptLabels, EveryTranslatedLabelHasATextInBothLanguages)
{
    for (const QString& language : {u"en"_s, u"ar"_s}) {
        AppTranslations::instance().setCurrentLanguage(language);
        const ReceiptLabels labels = ReceiptLabels::translated();
        for (const QString& text : {labels.invoice, labels.date, labels.cashier, labels.customer, labels.item,
                 labels.qty, labels.price, labels.lineTotal, labels.subtotal, labels.discount, labels.total,
                 labels.refund, labels.change, labels.tel, labels.returnReceipt, labels.dineIn,
                 labels.takeaway, labels.delivery, labels.order, labels.waiter, labels.guests, labels.phone,
                 labels.address, labels.notes, labels.billTitle}) {
            // A label without a translation would show its own key, which is recognised by these
            // prefixes.
            EXPECT_FALSE(text.startsWith(u"core.receipt."_s) || text.startsWith(u"cafe.receipt."_s))
                << language.toStdString() << " " << text.toStdString();
        }
    }
    // The language is shared by the whole process, so it is put back to English for the tests that
    // follow. A failed EXPECT above does not end the test, so this line is still reached.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

} // namespace
} // namespace zavod

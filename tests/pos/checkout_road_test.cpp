/*
 * This test follows one cash sale from the scanner to the paper. It drives the till through its
 * controller, then reads the sale, its items, payments, stock movements and audit entry from the
 * database. Last it takes the bytes that a loopback printer received, separates the drawer pulse
 * from the receipt and decodes the barcode in the printed picture. The printer has to be listening
 * before the till is set up, because its port goes into the settings.
 */
#include "checkout_fixture.h"
#include "data/database_service.h"
#include "printing/raster_image_reading.h"
#include "support/loopback_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The length is given because the third byte is zero; without it the array would end after two
// bytes.
const QByteArray kDrawerPulse("\x1b\x70\x00\x19\xfa", 5);

ValueRows rowsOf(const QString& sql, const SqlArgs& args)
{
    // The query and its arguments are copied into the task, so it does not lean on the caller's
    // references.
    return test::await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

using CheckoutRoadTest = test::CheckoutTest;

// One sale the whole way on a real database and a printer on a local port: sign in, open the
// shift, scan, pay cash; then everything the sale wrote and printed is where it belongs.
TEST_F(CheckoutRoadTest, AScannedCashSaleIsStoredPrintedAndOpensTheDrawer)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port(), true, true);
    // The stocks of 10 and 4 are what the movements are checked against later: 10 - 2 = 8 and 4 -
    // 1 = 3.
    const Product tea = addProduct(u"Tea"_s, 1250, u"4006381333931"_s, std::nullopt, 10);
    const Product cake = addProduct(u"Cake"_s, 3000, u"5901234123457"_s, std::nullopt, 4);
    openPos();
    ASSERT_TRUE(test::await(pos().openShiftWithCash(5000)));
    const QString shiftId = pos().shift.value()->id;
    // The tea is scanned again after the cake, so the merge must find the earlier line rather than
    // just the last one.
    test::await(pos().onScan(u"4006381333931"_s));
    test::await(pos().onScan(u"5901234123457"_s));
    test::await(pos().onScan(u"4006381333931"_s));
    ASSERT_EQ(cartNames(), (QStringList{u"Tea x2"_s, u"Cake x1"_s}));

    test::await(pos().pay());
    EXPECT_TRUE(pos().cart.value().isEmpty());

    const QList<Sale> sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    const Sale& sale = sales[0];
    // 2 × 1250 + 3000 = 5500. The 5000 of opening cash belongs to the shift and does not show up
    // in the sale.
    EXPECT_EQ(sale.total, 5500);
    EXPECT_EQ(sale.paidAmount, 5500);
    EXPECT_EQ(sale.shiftId, shiftId);
    EXPECT_EQ(sale.userId, owner().id);
    EXPECT_EQ(sale.status, u"completed"_s);
    const QList<SaleItem> items = storedItems(sale.id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].productName, u"Tea"_s);
    EXPECT_EQ(items[0].qty, 2);
    EXPECT_EQ(items[1].productName, u"Cake"_s);
    const QList<SalePayment> payments = storedPayments(sale.id);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    EXPECT_EQ(payments[0].amount, 5500);

    // The ordering expression is 0 for the tea and 1 for the cake, so the tea comes first whatever
    // ids the products were given.
    const ValueRows movements = rowsOf(
        u"SELECT product_id, type, qty, stock_after FROM stock_movements WHERE reference_id = ? ORDER BY product_id = ?"_s,
        {sale.id, cake.id});
    ASSERT_EQ(movements.size(), 2);
    EXPECT_EQ(movements[0].value(u"product_id"_s), tea.id);
    EXPECT_EQ(movements[0].value(u"type"_s), u"sale"_s);
    EXPECT_EQ(movements[0].value(u"stock_after"_s).toDouble(), 8);
    EXPECT_EQ(movements[1].value(u"stock_after"_s).toDouble(), 3);
    EXPECT_EQ(stockOf(tea.id), 8);
    EXPECT_EQ(stockOf(cake.id), 3);
    const QList<AuditLogEntry> audit = auditRows(u"sale.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].entityId, sale.id);
    EXPECT_EQ(audit[0].userId, owner().id);

    // The receipt on the first connection, the drawer pulse alone on the second.
    ASSERT_TRUE(printer.waitForJobs(2));
    // Read only after both jobs have arrived; the bytes of the two connections follow each other
    // in one array, so the pulse is cut off the end to leave the receipt.
    const QByteArray received = printer.received();
    ASSERT_TRUE(received.endsWith(kDrawerPulse));
    const QByteArray receipt = received.chopped(kDrawerPulse.size());
    const QList<test::RasterCommand> pictures = test::rasterCommands(receipt);
    ASSERT_FALSE(pictures.isEmpty()) << "the receipt is printed as a picture";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList decoded;
    for (const test::RasterCommand& picture : pictures) {
        // Each picture is decoded, and the invoice number may come from whichever of them holds
        // the barcode.
        decoded << test::decodeWithZbar(picture.picture, folder.path());
    }
    EXPECT_TRUE(decoded.contains(sale.invoiceNo)) << decoded.join(u", "_s).toStdString();
}

} // namespace
} // namespace zavod

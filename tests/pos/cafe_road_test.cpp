/*
 * Sells a takeaway and then a table order through the till, without writing the business mode or
 * the default order type first, and compares the stored sales, orders, stock, table status and
 * print jobs after both. The second half builds on the first: its invoice and order numbers and
 * its stock counts continue from the takeaway. The till pointer is null until openPos runs, so
 * settle and pos may be called only after it. Database work is awaited, while work the till starts
 * by itself is waited for through its observable values.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "cafe/pos_open_request.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "pos/pos_binding.h"
#include "pos/pos_controller.h"
#include "printing/printer_service.h"
#include "printing/raster_image_reading.h"
#include "products/product_repository.h"
#include "shifts/shift_repository.h"
#include "support/loopback_printer.h"
#include "support/wait_for.h"
#include "users/screens_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A fresh database left in the mode it starts in, with the services the program registers.
class CafeRoadTest : public test::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        services().registerPermanent(std::make_shared<BusinessModeService>());
        // The request is held outside the fixture, so one left by an earlier test could open a
        // table in this one. It is taken here and the result dropped.
        takePendingPosOpenRequest();
    }

    void TearDown() override
    {
        // Both members are checked because a test may stop before it has opened the till or set up
        // the printer. The till's scope goes first, then the printer's, and both are gone before
        // the base class tears down.
        if (m_pos) {
            services().removeScope(u"cafe-road-pos"_s);
            m_pos = nullptr;
        }
        if (m_printer) {
            // The fixture holds a reference of its own beside the registry's, so the service is
            // closed first, then removed from the registry, and reset gives up the fixture's
            // share.
            m_printer->close();
            services().removeScope(u"cafe-road-printer"_s);
            m_printer.reset();
        }
        takePendingPosOpenRequest();
        ScreensTest::TearDown();
    }

    // A key that is not stored reads as an empty string, so a missing setting fails the comparison
    // in the test instead of dereferencing an empty optional.
    QString setting(const QString& key)
    {
        return test::await(SettingsRepository().get(key)).value_or(QString());
    }

    // The query and its arguments are copied into the job, which therefore does not depend on the
    // caller's references.
    ValueRows rows(const QString& sql, const SqlArgs& args = {})
    {
        return test::await(
            DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
    }

    // The cost is half the price in whole units, so 1250 gives 625. The stock of 10 is what the
    // later checks for 9 and 8 count down from, and the barcode is what the scans look up.
    Product addProduct(const QString& name, qint64 price, const QString& barcode)
    {
        Product product;
        product.id = newId();
        product.name = name;
        product.salePrice = price;
        product.costPrice = price / 2;
        product.stockQty = 10;
        product.barcode = barcode;
        return test::await(ProductRepository().create(product));
    }

    // The id must name a stored product, since the result is dereferenced directly.
    double stockOf(const QString& id) { return test::await(ProductRepository().getById(id))->stockQty; }

    // The settings are stored before reloadConfig so that the service takes up the loopback
    // printer's port. Automatic printing is on, which lets the test expect a job from a payment
    // alone.
    void usePrinter(quint16 port)
    {
        test::await(SettingsRepository().setMany({{u"printer_mode"_s, u"lan"_s},
            {u"printer_ip"_s, u"127.0.0.1"_s}, {u"printer_port"_s, QString::number(port)},
            {u"auto_print_receipt"_s, u"1"_s}, {u"open_drawer_on_sale"_s, u"0"_s}}));
        m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
        test::await(m_printer->reloadConfig());
        services().registerScoped(u"cafe-road-printer"_s, m_printer);
    }

    // The service scope holds the controller and the fixture keeps a plain pointer to it. The till
    // is handed back after settle, so its first load has ended.
    PosController& openPos()
    {
        m_pos = &PosBinding::bind(u"cafe-road-pos"_s);
        settle();
        return *m_pos;
    }

    // A finished query may start another one from the event loop, so ten rounds of an empty
    // database job and drained events let such chains run on. The wait on the two busy flags then
    // gives the real end condition. A failed ASSERT here leaves this helper and not the calling
    // test.
    void settle()
    {
        for (int round = 0; round < 10; ++round) {
            test::await(DatabaseService::instance().run([](Connection&) {}));
            test::drainEvents();
        }
        ASSERT_TRUE(
            test::waitFor([this] { return !m_pos->loading.value() && !m_pos->checkoutBusy.value(); }));
    }

    PosController& pos() { return *m_pos; }

private:
    PosController* m_pos = nullptr;
    std::shared_ptr<PrinterService> m_printer;
};

TEST_F(CafeRoadTest, ATakeawayAndATableAreSoldOnAFreshDatabase)
{
    // Nothing above has written these two settings, so the values are those a new database starts
    // with.
    EXPECT_EQ(setting(u"business_mode"_s), u"cafe"_s);
    EXPECT_EQ(setting(u"default_order_type"_s), u"takeaway"_s);
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    const User owner = signInAsOwner();
    test::await(ShiftRepository().openShift(0, owner.id));
    const Product tea = addProduct(u"Tea"_s, 1250, u"4006381333931"_s);
    const Product cake = addProduct(u"Cake"_s, 3000, u"5901234123457"_s);
    CafeTable draft;
    draft.name = u"T1"_s;
    const CafeTable t1 = test::await(CafeTableRepository().create(draft));
    // The local day goes into both kinds of number: on 16 December 2026 the first invoice would be
    // INV-20261216-0001.
    const QString day = Clock::current().now().toLocalTime().toString(u"yyyyMMdd"_s);

    openPos();
    ASSERT_TRUE(pos().isCafeMode());
    EXPECT_EQ(pos().orderType.value(), u"takeaway"_s);

    // Takeaway: scanned and paid in cash at once.
    test::await(pos().onScan(u"4006381333931"_s));
    test::await(pos().onScan(u"5901234123457"_s));
    test::await(pos().pay());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    // The query has no condition, so a size of 1 also shows that the payment stored no second
    // sale.
    const ValueRows firstSale = rows(u"SELECT id, invoice_no, order_type FROM sales"_s);
    ASSERT_EQ(firstSale.size(), 1);
    EXPECT_EQ(firstSale[0].value(u"invoice_no"_s), u"INV-"_s + day + u"-0001"_s);
    EXPECT_EQ(firstSale[0].value(u"order_type"_s), u"takeaway"_s);
    const ValueRows firstOrder = rows(u"SELECT order_no, status, source, revision, sale_id FROM orders"_s);
    ASSERT_EQ(firstOrder.size(), 1);
    EXPECT_EQ(firstOrder[0].value(u"order_no"_s), u"ORD-"_s + day + u"-0001"_s);
    EXPECT_EQ(firstOrder[0].value(u"status"_s), u"closed"_s);
    EXPECT_EQ(firstOrder[0].value(u"source"_s), u"pos"_s);
    // No order was opened on the till before paying, so this row comes from the payment, and its
    // revision is still 0.
    EXPECT_EQ(firstOrder[0].value(u"revision"_s).toInt(), 0);
    EXPECT_EQ(firstOrder[0].value(u"sale_id"_s), firstSale[0].value(u"id"_s));
    EXPECT_EQ(stockOf(tea.id), 9);
    EXPECT_EQ(stockOf(cake.id), 9);
    EXPECT_EQ(auditRows(u"sale.create"_s).size(), 1);
    EXPECT_EQ(auditRows(u"order.close"_s).size(), 1);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_FALSE(test::rasterCommands(printer.received()).isEmpty()) << "the receipt is printed as a picture";

    // Dine-in: the tables screen hands T1 over; the table is taken before anything is paid.
    setPendingPosOpenRequest(PosOpenRequest{.tableId = t1.id});
    // The till picks the request up on its own, so the order has to appear before the next lines
    // dereference it.
    ASSERT_TRUE(test::waitFor([this] { return pos().currentOrder.value().has_value(); }));
    settle();
    // This is a copy because paying empties currentOrder, and the id is still needed afterwards to
    // read the closed order.
    const Order opened = *pos().currentOrder.value();
    EXPECT_EQ(opened.orderNo, u"ORD-"_s + day + u"-0002"_s);
    EXPECT_EQ(opened.tableId, t1.id);
    EXPECT_EQ(test::await(CafeTableRepository().getTableWithOrder(t1.id))->status(), TableStatus::occupied);
    test::await(pos().onScan(u"4006381333931"_s));
    test::await(pos().onScan(u"5901234123457"_s));
    ASSERT_TRUE(test::waitFor([this] { return pos().currentOrder.value()->items.size() == 2; }));
    settle();
    // Both lines are stored on the order by now, yet the stock is still 9: it goes down to 8 when
    // the order is paid, not when lines are added.
    EXPECT_EQ(stockOf(tea.id), 9);
    EXPECT_EQ(test::await(OrderRepository().getOrder(opened.id))->items.size(), 2);

    test::await(pos().pay());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_FALSE(pos().currentOrder.value());
    const ValueRows secondSale = rows(u"SELECT id, invoice_no, order_type FROM sales WHERE invoice_no = ?"_s,
        {u"INV-"_s + day + u"-0002"_s});
    ASSERT_EQ(secondSale.size(), 1);
    EXPECT_EQ(secondSale[0].value(u"order_type"_s), u"dine_in"_s);
    const std::optional<Order> closed = test::await(OrderRepository().getOrder(opened.id));
    EXPECT_EQ(closed->status, u"closed"_s);
    EXPECT_EQ(closed->saleId, secondSale[0].value(u"id"_s).toString());
    EXPECT_EQ(test::await(CafeTableRepository().getTableWithOrder(t1.id))->status(), TableStatus::available);
    EXPECT_EQ(stockOf(tea.id), 8);
    EXPECT_EQ(stockOf(cake.id), 8);
    EXPECT_EQ(rows(u"SELECT id FROM orders WHERE status = 'closed'"_s).size(), 2);
    // The count takes in the takeaway's receipt, so two jobs mean one for each sale.
    ASSERT_TRUE(printer.waitForJobs(2));
}

} // namespace
} // namespace zavod

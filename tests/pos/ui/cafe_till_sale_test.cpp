/*
 * Plays three sales in a row on one till and one database: takeaway, dine-in and delivery. The tap
 * helpers click real widgets and then let the till settle, waitForDialog bridges the gap until a
 * dialog shows, and rows reads the database behind the page. Later checks build on what earlier
 * sales left, so the order of the steps matters: sales are matched to orders by position, and the
 * stock is counted over the whole run.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe_till_fixture.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "data/database_service.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_action_bar.h"
#include "pos/ui/cafe_order_header.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/delivery_details_dialog.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/order_type_selector.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/payment_panel.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_grid.h"
#include "pos/ui/product_tile.h"
#include "pos/ui/table_field.h"
#include "pos/ui/table_picker_dialog.h"
#include "pos/ui/table_picker_tile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The café till driven through its page as a cashier would: tiles, header, action bar, chooser,
// details dialog, open orders list and the payment dialog, with the stored rows checked after.
class CafeTillSaleTest : public test::CafeTillTest {
protected:
    void SetUp() override
    {
        CafeTillTest::SetUp();
        // With this mode the pay button leads to the payment dialog, which payAtThePage waits for.
        setSetting(u"checkout_mode"_s, u"select_payment"_s);
        // Prices are in minor units, so 300 is 3.00. The last argument is the opening stock of 20,
        // from which the final stock check counts down.
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
    }
    void TearDown() override
    {
        // A test that stops early can leave a dialog open. Hidden dialogs can also be children of
        // the window, hence the visibility check. Rejecting comes before settling, so that the
        // work waiting on a dialog can end before the base fixture is torn down.
        for (QDialog* dialog : window().widget()->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                dialog->reject();
            }
        }
        settleTill();
        CafeTillTest::TearDown();
    }

    // Shows the page, then replaces the controller's dialog hooks. Both hooks capture the parent
    // pointer by value, because they run long after this method has returned.
    void showTill()
    {
        showCafePage();
        // The dialogs open over the test's window, where the test looks for them.
        QWidget* parent = window().widget();
        pos().setShowPaymentDialog([parent](PosController& till) { return showPaymentDialog(till, parent); });
        pos().setShowDeliveryDetails([parent](PosController& till, bool requirePhone) {
            return showDeliveryDetailsDialog(till, requirePhone, parent);
        });
    }

    CartPanel& cart() { return *view().body()->cartPanel(); }
    CafeOrderHeader& header() { return *cart().cafeOrderHeader(); }
    CafeActionBar& bar() { return *cart().paymentPanel()->cafeActionBar(); }

    // Clicks as a user could: a null, hidden or disabled target fails the test instead of being
    // clicked. An ASSERT in a helper returns from the helper alone, so the calling test goes on
    // with the failure recorded.
    void tap(QWidget* target)
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        ASSERT_TRUE(target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton);
        render();
    }

    void tapProduct(const QString& name)
    {
        // Stays null when no tile has the name, and tap then reports it. The loop has no break, so
        // of two tiles with the same name the last would be taken.
        ProductTile* found = nullptr;
        for (ProductTile* tile : view().body()->grid()->tileGrid()->tiles()) {
            if (tile->nameText() == name) {
                found = tile;
            }
        }
        tap(found);
        settleTill();
    }

    // Looks the tile up by its type key, such as dine_in, and not by the text it displays. An
    // unknown key fails the test by name.
    void tapType(const QString& type)
    {
        for (OrderTypeOption* option : header().typeSelector()->options()) {
            if (option->type() == type) {
                tap(option);
                settleTill();
                return;
            }
        }
        FAIL() << "no tile for " << type.toStdString();
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a timeout the result is
    // null, so callers check it before use.
    template <typename Dialog> Dialog* waitForDialog()
    {
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<Dialog>() != nullptr; }));
        render();
        return window().openDialog<Dialog>();
    }

    // The pay button, then the payment dialog's complete button with the cash it proposes.
    void payAtThePage()
    {
        tap(cart().paymentPanel()->payButton());
        PaymentDialog* dialog = waitForDialog<PaymentDialog>();
        ASSERT_NE(dialog, nullptr);
        tap(dialog->completeButton());
        // The dialog closing marks the accepted payment. Settling afterwards lets callers read the
        // stored rows and the emptied cart straight away.
        ASSERT_TRUE(test::waitFor([this] { return window().openDialog<PaymentDialog>() == nullptr; }));
        settleTill();
    }

    // Runs raw SQL on the database service and blocks until the rows are there. The statement and
    // its arguments are copied into the job, so it does not depend on the caller's temporaries.
    ValueRows rows(const QString& sql, const SqlArgs& args = {})
    {
        return test::await(
            DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
    }

    Product tea;
    Product cake;
};

TEST_F(CafeTillSaleTest, TwoSalesAndADeliveryOrderSavedResumedAndPaidThroughThePage)
{
    const CafeTable t1 = addTable(u"T1"_s);
    addTable(u"T2"_s);
    showTill();

    // A takeaway cart never saved, paid at once.
    tapProduct(u"Tea"_s);
    tapProduct(u"Cake"_s);
    EXPECT_EQ(pos().orderType.value(), u"takeaway"_s);
    payAtThePage();
    EXPECT_TRUE(pos().cart.value().isEmpty());
    // Sorted by invoice number, which gives the sales in the order they were made. The same
    // variable is filled again at the end.
    ValueRows sales = rows(u"SELECT id, order_type, total FROM sales ORDER BY invoice_no"_s);
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].value(u"order_type"_s), u"takeaway"_s);
    // One tea and one cake: 300 + 500 = 800.
    EXPECT_EQ(sales[0].value(u"total"_s).toLongLong(), 800);

    // Dine-in: the header's tile, two teas, the action bar's save opens the chooser, T1's tile
    // seats the cart there; a cake added afterwards goes straight into the order.
    tapType(u"dine_in"_s);
    tapProduct(u"Tea"_s);
    tapProduct(u"Tea"_s);
    tap(bar().saveButton());
    TablePickerDialog* chooser = waitForDialog<TablePickerDialog>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->isMoveMode());
    tap(chooser->tileNamed(u"T1"_s));
    settleTill();
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    ASSERT_TRUE(pos().currentOrder.value());
    // Kept as a copy because paying clears currentOrder, and the item count below needs the id.
    const QString tableOrder = pos().currentOrder.value()->id;
    EXPECT_EQ(pos().currentOrder.value()->tableId, t1.id);
    EXPECT_TRUE(header().tableField()->isVisible());
    EXPECT_EQ(test::await(CafeTableRepository().getTableWithOrder(t1.id))->status(), TableStatus::occupied);
    tapProduct(u"Cake"_s);
    // The cake is written to the order after the tap returns, so counting rows before the pending
    // edits are done could miss it.
    ASSERT_TRUE(test::waitFor([this] { return !pos().orderEditsPending(); }));
    settleTill();
    // Three units but two rows: the two teas share one line and the cake has its own.
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM order_items WHERE order_id = ?"_s, {tableOrder})
                  .value(0)
                  .value(u"n"_s)
                  .toInt(),
        2);
    payAtThePage();
    EXPECT_FALSE(pos().currentOrder.value());

    // Delivery: saving asks for the details with the phone required; the order waits in the
    // open orders list, is resumed from there and paid.
    tapType(u"delivery"_s);
    tapProduct(u"Cake"_s);
    tap(bar().saveButton());
    DeliveryDetailsDialog* details = waitForDialog<DeliveryDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isDeliveryForm());
    // The box is ticked from the start, which is why the test finds a new customer row without
    // clicking it.
    EXPECT_TRUE(details->saveBox()->isChecked());
    QTest::keyClicks(details->nameField()->lineEdit(), u"Mona"_s);
    QTest::keyClicks(details->phoneField()->lineEdit(), u"0100 123 4567"_s);
    details->addressEdit()->setPlainText(u"Nile St. 4"_s);
    tap(details->primaryButton());
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<DeliveryDetailsDialog>() == nullptr; }));
    settleTill();
    EXPECT_TRUE(pos().cart.value().isEmpty());
    const ValueRows saved = rows(u"SELECT id, status, customer_id, customer_name, customer_phone, "
                                 u"delivery_address FROM orders WHERE order_type = 'delivery'"_s);
    ASSERT_EQ(saved.size(), 1);
    const ValueRows customers = rows(u"SELECT id, name FROM customers"_s);
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers[0].value(u"name"_s), u"Mona"_s);
    // The order carries both a link to the saved customer and its own copy of the name and phone.
    EXPECT_EQ(saved[0].value(u"customer_id"_s), customers[0].value(u"id"_s));
    EXPECT_EQ(saved[0].value(u"status"_s), u"open"_s);
    EXPECT_EQ(saved[0].value(u"customer_name"_s), u"Mona"_s);
    EXPECT_EQ(saved[0].value(u"customer_phone"_s), u"0100 123 4567"_s);
    EXPECT_EQ(saved[0].value(u"delivery_address"_s), u"Nile St. 4"_s);

    tap(view().ordersButton());
    OpenOrdersDialog* list = waitForDialog<OpenOrdersDialog>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    tapOpenOrderRow(*list, 0);
    settleTill();
    EXPECT_EQ(window().openDialog<OpenOrdersDialog>(), nullptr);
    ASSERT_TRUE(pos().currentOrder.value());
    // Resuming loads the stored order itself, so paying closes that row instead of adding a second
    // one.
    EXPECT_EQ(pos().currentOrder.value()->id, saved[0].value(u"id"_s).toString());
    EXPECT_EQ(pos().orderType.value(), u"delivery"_s);
    payAtThePage();

    sales = rows(u"SELECT id, order_type, total FROM sales ORDER BY invoice_no"_s);
    ASSERT_EQ(sales.size(), 3);
    EXPECT_EQ(sales[1].value(u"order_type"_s), u"dine_in"_s);
    // Two teas and the cake added after seating: 2 x 300 + 500 = 1100.
    EXPECT_EQ(sales[1].value(u"total"_s).toLongLong(), 1100);
    EXPECT_EQ(sales[2].value(u"order_type"_s), u"delivery"_s);
    EXPECT_EQ(sales[2].value(u"total"_s).toLongLong(), 500);
    // Every order of the day closed by its own sale, and no table left taken.
    const ValueRows orderRows = rows(u"SELECT status, sale_id, order_type FROM orders ORDER BY order_no"_s);
    // Three, because the takeaway cart paid at once also gets an order row. Comparing by index
    // works since the orders were paid in the order they were numbered.
    ASSERT_EQ(orderRows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(orderRows[i].value(u"status"_s), u"closed"_s) << i;
        EXPECT_EQ(orderRows[i].value(u"sale_id"_s), sales[i].value(u"id"_s)) << i;
        EXPECT_EQ(orderRows[i].value(u"order_type"_s), sales[i].value(u"order_type"_s)) << i;
    }
    for (const QString& table : {u"T1"_s, u"T2"_s}) {
        // An order in one of these three statuses would still hold the table, so an empty result
        // means the table is free.
        EXPECT_TRUE(
            rows(u"SELECT o.id FROM orders o JOIN cafe_tables t ON t.id = o.table_id WHERE t.name = ? "
                 u"AND o.status IN ('open', 'bill_requested', 'billed')"_s,
                {table})
                .isEmpty())
            << table.toStdString();
    }
    // Teas sold: 1 takeaway + 2 dine-in, 20 - 3 = 17. Cakes sold: one in each of the three sales,
    // also 17.
    EXPECT_EQ(stockOf(tea.id), 17);
    EXPECT_EQ(stockOf(cake.id), 17);
    EXPECT_TRUE(cart().showsEmptyCart());
}

} // namespace
} // namespace zavod

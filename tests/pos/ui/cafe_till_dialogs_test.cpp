/*
 * Drives the café till's page with clicks and key presses and checks its action bar, table chooser
 * and open orders dialog against the controller's state and the stored orders. The tests put
 * tables and orders in place through the fixture and the order repository, act on a widget, then
 * wait with waitFor or settleTill before they compare. That wait matters because dialogs open and
 * orders are saved in asynchronous tasks, so a check made straight after a click could read the
 * old state. The products added in SetUp have fixed prices, and the dollar totals expected further
 * down come from them.
 */
#include "cafe/table_with_order.h"
#include "cafe_till_fixture.h"
#include "core/actor.h"
#include "core/notification_sink.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/filter_chip.h"
#include "core/ui/theme.h"
#include "data/database_service.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_action_bar.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/open_orders_list.h"
#include "pos/ui/payment_panel.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/table_picker_dialog.h"
#include "pos/ui/table_picker_tile.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds three products with different prices, so that a total shows which ones an order holds: tea
// alone is $3.00, cake $5.00, milk $2.00, and tea with cake $8.00.
class CafeTillDialogsTest : public test::CafeTillTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first because it prepares the page fixture and switches the till to
        // café mode.
        CafeTillTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
        milk = addProduct(u"Milk"_s, 200, std::nullopt, std::nullopt, 20);
    }

    // Walks down from the view on every call and dereferences each step unchecked, so the page has
    // to be shown before this is used.
    CafeActionBar& bar() { return *view().body()->cartPanel()->paymentPanel()->cafeActionBar(); }

    void addThreeLines()
    {
        // Three different products give three cart lines of one unit each. The tests count on that
        // when they expect a cart size of 3 or a question about 3 items.
        for (const Product& p : {tea, cake, milk}) {
            pos().addProductQty1(p);
        }
        render();
    }

    // Opens the chooser as the till does and waits for it.
    TablePickerDialog* openChooser(bool move)
    {
        // The task is started without awaiting it, because the test itself has to go on and tap
        // the dialog that the task opens.
        runDetached(u"test.chooseTable"_s, pos().chooseTable(move));
        // A fatal ASSERT can't be used in a function that returns a value, so a chooser that fails
        // to open is reported here and comes back as null. Callers check the pointer before they
        // use it.
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<TablePickerDialog>() != nullptr; }));
        render();
        return window().openDialog<TablePickerDialog>();
    }

    void tapTile(TablePickerTile* tile)
    {
        // A missing tile ends only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        render();
    }

    static QString rowText(const OpenOrdersDialog& dialog, int row, int role = Qt::DisplayRole)
    {
        // Reads from the model and not from the painted list, so the row needn't be scrolled into
        // sight.
        return dialog.model()->index(row).data(role).toString();
    }

    // COUNT(*) gives one row even for an empty table, so row 0 can be read without a check.
    int orderCount() { return rows(u"SELECT COUNT(*) AS n FROM orders"_s).value(0).value(u"n"_s).toInt(); }

    ValueRows rows(const QString& sql)
    {
        return test::await(
            DatabaseService::instance().run([sql](Connection& c) { return c.rawQuery(sql, {}); }));
    }

    Product tea;
    Product cake;
    Product milk;
};

// Goes through the bar's two layouts as a table of cases: three buttons while no saved order is
// open, two once one is. Each case starts from a reset sale and names the enabled state it expects
// for each button, from left to right in its list.
TEST_F(CafeTillDialogsTest, TheActionBarFollowsTheCartTheSavedOrderAndTheBusyFlag)
{
    showCafePage();
    EXPECT_FALSE(view().body()->cartPanel()->paymentPanel()->holdButton()->isVisible());
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool savedRow;
        // save, save and print, clear; or print bill, new order
        QList<bool> enabled;
    };
    // The arrange functions capture by reference and run later, inside the loop, while everything
    // they refer to is still alive.
    const QList<Case> cases{
        {"an empty cart without order", [] {}, false, {false, false, false}},
        {"a cart with lines", [&] { addThreeLines(); }, false, {true, true, true}},
        {"a busy till",
            [&] {
                // The cart is the same as in the case before, so the busy flag alone accounts for
                // the three disabled buttons.
                addThreeLines();
                pos().checkoutBusy = true;
            },
            false, {false, false, false}},
        {"a saved order with an empty cart",
            [&] {
                // An order can be saved without any lines. It still brings up the saved order's
                // buttons, but there is nothing to bill, so only the new order button is enabled.
                test::await(pos().openOrder(
                    test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}))
                        .id));
            },
            true, {false, true}},
        {"a saved order with lines",
            [&] {
                test::await(pos().openOrder(test::await(
                    orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(tea)}))
                                                .id));
            },
            true, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before: the busy case leaves its flag set, and others leave cart lines
        // or an open order that would change the next result.
        pos().checkoutBusy = false;
        pos().resetSale();
        c.arrange();
        render();
        EXPECT_EQ(bar().showsSavedOrderRow(), c.savedRow);
        const QList<AppButton*> buttons = c.savedRow
            ? QList<AppButton*>{bar().printBillButton(), bar().newOrderButton()}
            : QList<AppButton*>{bar().saveButton(), bar().saveAndPrintButton(), bar().clearButton()};
        QList<bool> enabled;
        for (AppButton* button : buttons) {
            EXPECT_TRUE(button->isVisible());
            enabled << button->isEnabled();
            // Every label is whole in the cart's width: none is cut short with an ellipsis.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        // Comparing whole lists also checks their length, so a case that names the wrong number of
        // buttons for its layout fails here.
        EXPECT_EQ(enabled, c.enabled);
    }
    pos().checkoutBusy = false;
}

// Presses F6 twice in different states. With nothing to save it must leave no trace: no order row,
// no chooser and no notification. With a saved order open it puts that order aside and says so.
TEST_F(CafeTillDialogsTest, F6SavesOnlyWhenThereIsACartOrASavedOrder)
{
    showCafePage();
    pressKey(Qt::Key_F6);
    // Settling first gives an unwanted save time to finish, so that the checks for nothing having
    // happened mean something.
    settleTill();
    EXPECT_EQ(orderCount(), 0);
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    EXPECT_TRUE(notifications().isEmpty());

    const Order saved
        = test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}));
    test::await(pos().openOrder(saved.id));
    render();
    pressKey(Qt::Key_F6);
    settleTill();
    // The till lets go of the order while its row stays. The count of 1 shows that the open order
    // was saved again and not copied into a second row.
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_EQ(orderCount(), 1);
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(notifications().last().message, u"Order #0001 is saved — you can continue it any time."_s);
}

// Follows one dine-in save from the button to the stored table: the click opens the chooser, and
// the tap on a tile completes the save on that table.
TEST_F(CafeTillDialogsTest, SavingADineInCartOpensTheChooser)
{
    showCafePage();
    const CafeTable table = addTable(u"T1"_s);
    pos().orderType = u"dine_in"_s;
    addThreeLines();
    QTest::mouseClick(bar().saveButton(), Qt::LeftButton);
    // The click only starts the save. The chooser appears later, so it is waited for before its
    // pointer is taken.
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<TablePickerDialog>() != nullptr; }));
    TablePickerDialog* chooser = window().openDialog<TablePickerDialog>();
    EXPECT_FALSE(chooser->isMoveMode());
    EXPECT_EQ(chooser->titleLabel()->text(), u"Choose a table"_s);
    EXPECT_TRUE(pos().tablesPanelOpen());
    tapTile(chooser->tileNamed(u"T1"_s));
    settleTill();
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->tableId, table.id);
    // The cart keeps its three lines, because the new order stays open on the till after it is
    // saved.
    EXPECT_EQ(pos().cart.value().size(), 3);
    EXPECT_FALSE(pos().tablesPanelOpen());
}

// Checks how chips are derived from the tables' areas. Missing and empty areas give no chip, and
// without any area there is no "All areas" chip either. Duplicates are folded: b, Terrace, a, B, b
// becomes B, Terrace, a, b after "All areas", since capitals have lower code units than small
// letters.
TEST_F(CafeTillDialogsTest, AreaChipsListTheDistinctAreasInCodeUnitOrder)
{
    showCafePage();
    struct Case {
        const char* what;
        QList<std::optional<QString>> areas; // one table each
        QStringList chips;
    };
    const QList<Case> cases{
        {"no areas", {std::nullopt, u""_s}, {}},
        {"one area", {u"Garden"_s, std::nullopt}, {u"All areas"_s, u"Garden"_s}},
        {"capitals first", {u"b"_s, u"Terrace"_s, u"a"_s, u"B"_s, u"b"_s},
            {u"All areas"_s, u"B"_s, u"Terrace"_s, u"a"_s, u"b"_s}},
    };
    // Counts on across the cases, so table names don't repeat: the first case makes T1 and T2, the
    // second T3 and T4, the third T5 to T9.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the tables of the case before, as their areas and tiles would otherwise be
        // counted in this one.
        test::await(DatabaseService::instance().run(
            [](Connection& conn) { conn.rawQuery(u"DELETE FROM cafe_tables"_s, {}); }));
        for (const std::optional<QString>& area : c.areas) {
            addTable(u"T"_s + QString::number(++n), area);
        }
        TablePickerDialog* chooser = openChooser(false);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->chipTexts(), c.chips);
        EXPECT_EQ(chooser->tileCount(), c.areas.size());
        // A case without areas has no chips to click, so the filtering steps are left out for it.
        if (c.chips.size() > 1) {
            EXPECT_TRUE(chooser->chip(0)->isChecked());
            // Chip 0 is "All areas", so chip 1 is the first real area: Garden in the second case,
            // B in the third.
            QTest::mouseClick(chooser->chip(1), Qt::LeftButton);
            render();
            ASSERT_EQ(chooser->chosenArea(), c.chips.at(1));
            EXPECT_FALSE(chooser->chip(0)->isChecked());
            EXPECT_TRUE(chooser->chip(1)->isChecked());
            for (int i = 0; i < chooser->tileCount(); ++i) {
                EXPECT_EQ(chooser->tile(i)->table().table.area, c.chips.at(1));
            }
            // Going back to "All areas" clears the chosen area and brings back every tile,
            // including those of tables without an area.
            QTest::mouseClick(chooser->chip(0), Qt::LeftButton);
            render();
            EXPECT_FALSE(chooser->chosenArea());
            EXPECT_EQ(chooser->tileCount(), c.areas.size());
        }
        // The chooser has to be gone before the next case, or openChooser would find this one at
        // once and return it.
        QTest::mouseClick(chooser->cancelButton(), Qt::LeftButton);
        settleTill();
        EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
        EXPECT_FALSE(pos().tablesPanelOpen());
    }
}

// Puts one table in each state a tile can show here, with the order of T1 open on the till, then
// opens the chooser in move mode. Only the free table may be tapped; the order's own table is
// refused like the other taken ones.
TEST_F(CafeTillDialogsTest, TilesShowEachStateAndMoveModeTakesOnlyFreeTables)
{
    showCafePage();
    // The spaces around the name are deliberate input: the tile is expected to show "Omar" without
    // them.
    const QString waiter = addWaiter(u"  Omar  "_s);
    const CafeTable current = addTable(u"T1"_s);
    const CafeTable free = addTable(u"T2"_s, std::nullopt, 6);
    const CafeTable busy = addTable(u"T3"_s);
    const CafeTable asked = addTable(u"T4"_s);
    const CafeTable billed = addTable(u"T5"_s);
    const Order mine = seatOrder(current.id, {tea});
    seatOrder(busy.id, {cake}, waiter);
    // T4 and T5 both start as seated orders. Asking for the bill gives the first its billRequested
    // state, and marking the bill as printed gives the second waitingBill.
    test::await(orders.requestBill(seatOrder(asked.id, {milk}).id, currentActor()));
    test::await(orders.markBillPrinted(seatOrder(billed.id, {tea, cake}).id, currentActor()));
    // Opening this order on the till makes T1 the current table and this order the one that will
    // be moved.
    test::await(pos().openOrder(mine.id));

    TablePickerDialog* chooser = openChooser(true);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->titleLabel()->text(), u"Move to another table"_s);
    struct Case {
        QString table;
        TableStatus status;
        QString detail;
        QString waiter;
        bool current;
        bool tappable; // in move mode
    };
    // Taken tables show their order's total and the free one its seats. For T5 that is tea and
    // cake, 300 + 500 = 800, shown as $8.00.
    const QList<Case> cases{
        {u"T1"_s, TableStatus::occupied, u"$3.00"_s, {}, true, false},
        {u"T2"_s, TableStatus::available, u"6 seats"_s, {}, false, true},
        {u"T3"_s, TableStatus::occupied, u"$5.00"_s, u"Omar"_s, false, false},
        {u"T4"_s, TableStatus::billRequested, u"$2.00"_s, {}, false, false},
        {u"T5"_s, TableStatus::waitingBill, u"$8.00"_s, {}, false, false},
    };
    const ColorScheme& scheme = activeTheme().scheme;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        TablePickerTile* tile = chooser->tileNamed(c.table);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->table().status(), c.status);
        EXPECT_EQ(tile->detailText(), c.detail);
        EXPECT_EQ(tile->waiterText(), c.waiter);
        EXPECT_EQ(tile->isCurrent(), c.current);
        EXPECT_EQ(tile->isTappable(), c.tappable);
        EXPECT_EQ(tile->toolTip(), tableStatusLabel(c.status));
        // A free tile has the plain surface colour of the theme; the others are filled with the
        // colour of their status.
        EXPECT_EQ(tile->fillColor(),
            c.status == TableStatus::available ? scheme.surface : tableStatusColor(c.status));
        if (c.current) {
            EXPECT_EQ(tile->borderWidth(), 3);
            EXPECT_EQ(tile->borderColor(), scheme.primary);
        }
    }
    // An occupied tile ignores the tap; a free one takes the order.
    tapTile(chooser->tileNamed(u"T3"_s));
    // Comparing with the same pointer shows that the chooser is still the one opened above, not a
    // new one.
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), chooser);
    tapTile(chooser->tileNamed(u"T2"_s));
    settleTill();
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    // The move is checked twice, in the stored order and in the till's own copy, since one could
    // change without the other.
    EXPECT_EQ(test::await(orders.getOrder(mine.id))->tableId, free.id);
    EXPECT_EQ(pos().currentOrder.value()->tableId, free.id);
}

// Taps the same occupied table three times: with cart lines and the question declined, with cart
// lines and the question accepted, and with an empty cart, where no question may appear.
TEST_F(CafeTillDialogsTest, AnOccupiedTableAsksBeforeTakingTheCartsLines)
{
    showCafePage();
    const CafeTable table = addTable(u"T5"_s);
    const Order running = seatOrder(table.id, {milk});
    addThreeLines();

    TablePickerDialog* chooser = openChooser(false);
    ASSERT_NE(chooser, nullptr);
    tapTile(chooser->tileNamed(u"T5"_s));
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<ConfirmDialog>() != nullptr; }));
    ConfirmDialog* question = window().openDialog<ConfirmDialog>();
    EXPECT_TRUE(question->findChildren<QLabel*>().size() > 0);
    // Collects the text of every label in the question, so the check doesn't depend on which label
    // holds the title and which the message.
    QStringList texts;
    for (const QLabel* label : question->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(u"Add to this table?"_s)) << texts.join(u" | "_s).toStdString();
    EXPECT_TRUE(texts.contains(u"Add the 3 item(s) in the cart to the running order of T5?"_s));
    EXPECT_EQ(question->confirmButton()->text(), u"Add to table"_s);

    // No: the chooser stays and nothing is written.
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    render();
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), chooser);
    EXPECT_EQ(test::await(orders.getOrder(running.id))->items.size(), 1);

    // Declining ended the first attempt, so the table is tapped again and a new question is waited
    // for.
    tapTile(chooser->tileNamed(u"T5"_s));
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(window().openDialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    settleTill();
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    // Milk joins the running order's milk line.
    double units = 0;
    const std::optional<Order> stored = test::await(orders.getOrder(running.id));
    ASSERT_TRUE(stored);
    // Adds up quantities instead of counting lines, because equal products are merged. One milk
    // was on the table and the cart brings tea, cake and milk, so 1 + 3 = 4 units.
    for (const OrderItem& item : stored->items) {
        units += item.qty;
    }
    EXPECT_EQ(units, 4);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->id, running.id);

    // With an empty cart an occupied table is opened unasked.
    pos().resetSale();
    chooser = openChooser(false);
    ASSERT_NE(chooser, nullptr);
    tapTile(chooser->tileNamed(u"T5"_s));
    settleTill();
    EXPECT_EQ(window().openDialog<ConfirmDialog>(), nullptr);
    EXPECT_EQ(window().openDialog<TablePickerDialog>(), nullptr);
    EXPECT_EQ(pos().currentOrder.value()->id, running.id);
}

TEST_F(CafeTillDialogsTest, ATableTakenOnAPhoneChangesColourInTheOpenChooser)
{
    showCafePage();
    const CafeTable table = addTable(u"T7"_s);
    TablePickerDialog* chooser = openChooser(false);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->tileNamed(u"T7"_s)->table().status(), TableStatus::available);
    // The order is written through the repository and not through the till, as another device
    // would do it. The open chooser has to pick up the change by itself.
    seatOrder(table.id, {tea});
    // The dialog and its tile are looked up again on each pass, and either may be missing for a
    // moment, so the check holds no pointer to a tile that an update might replace.
    ASSERT_TRUE(test::waitFor([this] {
        render();
        const TablePickerDialog* open = window().openDialog<TablePickerDialog>();
        const TablePickerTile* tile = open ? open->tileNamed(u"T7"_s) : nullptr;
        return tile && tile->fillColor() == tableStatusColor(TableStatus::occupied);
    }));
    // Closes the chooser that the detached task opened, so the test doesn't end with it still on
    // screen.
    QTest::mouseClick(window().openDialog<TablePickerDialog>()->cancelButton(), Qt::LeftButton);
    settleTill();
}

TEST_F(CafeTillDialogsTest, TheOpenOrdersDialogListsTakeawayAndDeliveryOrdersAndResumesThem)
{
    const CafeTable table = addTable(u"T1"_s);
    // This dine-in order takes number 1 but doesn't belong in the list. That is why the button
    // counts 2 and the rows below start at #0002.
    seatOrder(table.id, {tea});
    const Order plain = test::await(
        orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(cake)}));
    OrderDraft delivery{.orderType = u"delivery"_s};
    delivery.customerName = u"Mona"_s;
    delivery.customerPhone = u"01001234567"_s;
    delivery.deliveryAddress = u"Nile St. 4"_s;
    const Order sent = test::await(orders.createOrder(currentActor(), delivery, {lineOf(milk, 2)}));
    showCafePage();
    EXPECT_EQ(view().ordersButton()->text(), u"Takeaway & delivery (2)"_s);

    QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<OpenOrdersDialog>() != nullptr; }));
    OpenOrdersDialog* dialog = window().openDialog<OpenOrdersDialog>();
    ASSERT_EQ(dialog->rowCount(), 2);
    // The newest order comes first, so the delivery made last is in row 0.
    EXPECT_EQ(dialog->rowOrder(0).id, sent.id);
    // The phone number is grouped as 0100 123 4567 and wrapped in the Unicode marks U+2066 and
    // U+2069, which keep its digits left to right inside Arabic text.
    EXPECT_EQ(rowText(*dialog, 0), u"#0003  \u00B7  Mona \u00B7 \u20660100 123 4567\u2069"_s);
    EXPECT_TRUE(rowText(*dialog, 0, OpenOrdersModel::subtitleRole).endsWith(u" \u00B7 Nile St. 4"_s));
    // Two milks at 200 each make 400, shown as $4.00.
    EXPECT_EQ(rowText(*dialog, 0, OpenOrdersModel::totalRole), u"$4.00"_s);
    EXPECT_EQ(dialog->rowOrder(1).id, plain.id);
    EXPECT_EQ(rowText(*dialog, 1), u"#0002"_s);
    // An order without customer details has nothing to join, so no separator dot may be left over.
    EXPECT_FALSE(rowText(*dialog, 1, OpenOrdersModel::subtitleRole).contains(u"\u00B7"_s));

    // A new open order joins the shown list.
    const Order later = test::await(
        orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(tea)}));
    ASSERT_TRUE(test::waitFor([&] { return dialog->rowCount() == 3; }));
    EXPECT_EQ(dialog->rowOrder(0).id, later.id);
    EXPECT_EQ(view().ordersButton()->text(), u"Takeaway & delivery (3)"_s);

    // The newest order has pushed the others down by one: row 0 is the new one, row 1 the delivery
    // and row 2 the plain takeaway order.
    tapOpenOrderRow(*dialog, 2);
    settleTill();
    EXPECT_EQ(window().openDialog<OpenOrdersDialog>(), nullptr);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->id, plain.id);
}

TEST_F(CafeTillDialogsTest, ALongOpenOrdersListScrollsInsideTheDialogAndATapResumesTheRowUnderIt)
{
    // Forty rows are more than the dialog's greatest height can hold, which forces the list to
    // scroll; the scroll bar's range above 0 confirms it.
    for (int i = 0; i < 40; ++i) {
        test::await(
            orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(tea)}));
    }
    showCafePage();
    QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<OpenOrdersDialog>() != nullptr; }));
    OpenOrdersDialog* dialog = window().openDialog<OpenOrdersDialog>();
    render();
    ASSERT_EQ(dialog->rowCount(), 40);
    EXPECT_LE(dialog->height(), OpenOrdersDialog::kMaxHeight);
    EXPECT_GT(dialog->list()->verticalScrollBar()->maximum(), 0);

    // The id is read before the tap, because the tap closes the dialog. Row 39 is the last of the
    // 40, so reaching it needs scrolling.
    const QString last = dialog->rowOrder(39).id;
    tapOpenOrderRow(*dialog, 39);
    settleTill();
    EXPECT_EQ(window().openDialog<OpenOrdersDialog>(), nullptr);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->id, last);
}

TEST_F(CafeTillDialogsTest, ResumingFromTheDialogAsksAboutTheUnsavedCartAndReportsAClosedOrder)
{
    const Order target = test::await(
        orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(cake)}));
    showCafePage();
    addThreeLines();
    QList<int> asked;
    // Empty means that the question was left without an answer. The lambda reads this variable by
    // reference, so setting it later changes the reply to the next question.
    std::optional<UnsavedSaleChoice> answer;
    // Builds the dialog directly to pass in its own question. The lambda notes the number of cart
    // lines it is asked about and replies with the current answer, so no confirm dialog has to be
    // clicked.
    auto* dialog = new OpenOrdersDialog(
        pos(), window().widget(), [&](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
            asked << count;
            co_return answer;
        });
    dialog->show();
    render();
    ASSERT_EQ(dialog->rowCount(), 1);

    // No answer: the dialog stays and so does the cart.
    test::await(dialog->resumeOrder(dialog->rowOrder(0)));
    EXPECT_EQ(asked, QList<int>{3});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(pos().cart.value().size(), 3);

    // The order was cancelled on a phone meanwhile: discarding still closes the list, and the
    // till says the order is not open.
    test::await(orders.cancelOrder(target.id, currentActor(), u"left"_s));
    answer = UnsavedSaleChoice::discard;
    // Drops earlier messages, so the list compared below holds only what this attempt reports.
    clearNotifications();
    test::await(dialog->resumeOrder(dialog->rowOrder(0)));
    render();
    EXPECT_FALSE(dialog->isVisible());
    // The cart was discarded before the order turned out to be closed, so the till ends with
    // neither a cart nor an order.
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_EQ(errorMessages(), QStringList{u"Café order: This order is not open any more."_s});
    // Closing only hides this dialog, which is why it could still be read above. It is deleted
    // here while the local variables its lambda refers to still exist.
    delete dialog;
}

TEST_F(CafeTillDialogsTest, AClickOutsideClosesTheOpenOrdersDialog)
{
    showCafePage();
    QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<OpenOrdersDialog>() != nullptr; }));
    OpenOrdersDialog* dialog = window().openDialog<OpenOrdersDialog>();
    // No orders were created, so the dialog opens with its empty text in place of rows.
    EXPECT_EQ(dialog->rowCount(), 0);
    EXPECT_TRUE(dialog->emptyText()->isVisible());
    EXPECT_EQ(dialog->emptyText()->text(), u"No open orders"_s);
    clickOutside(dialog);
    render();
    EXPECT_EQ(window().openDialog<OpenOrdersDialog>(), nullptr);
}

} // namespace
} // namespace zavod

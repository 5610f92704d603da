/*
 * Exercises the sale detail panel inside the sales history screen: each test stores a sale with
 * its lines, payments or returns, opens it through the controller and reads the resulting widgets.
 * The panel is one widget reused for every sale, so several tests open a second sale and check
 * that rows of the first are gone. Opening is asynchronous, so the events have to be drained
 * before a widget is read. Rows that do not apply are absent rather than blank, and their
 * accessors then give null. The later tests also click the panel's own buttons and follow the
 * result back through the controller and the database.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "data/database_service.h"
#include "printing/line_addon.h"
#include "sales/ui/return_dialog.h"
#include "sales/ui/return_qty_stepper.h"
#include "sales/ui/sale_addons_line.h"
#include "sales/ui/sale_detail_panel.h"
#include "sales/ui/sale_status_chip.h"
#include "sales/ui/sales_history_view.h"
#include "sales_history_ui_fixture.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

class SaleDetailPanelTest : public SalesHistoryUiTest {
public:
    // The closure copies the statement and its arguments, so the job does not depend on the
    // caller's strings. Awaiting it means the write has finished before the next step of a test
    // reads the table.
    static void exec(const QString& sql, const SqlArgs& args)
    {
        await(DatabaseService::instance().run([sql, args](Connection& c) { c.rawQuery(sql, args); }));
    }

    // The stored sale with the given columns changed.
    static Sale changed(const Sale& sale, const QString& assignments, const SqlArgs& args)
    {
        // The id goes last because it binds to the final placeholder, the one in the WHERE clause.
        // The given args must therefore follow the order of the placeholders in `assignments`:
        // "notes = ?" with {"Gift wrap"} binds {"Gift wrap", id}.
        SqlArgs all = args;
        all.append(sale.id);
        exec(u"UPDATE sales SET "_s + assignments + u" WHERE id = ?"_s, all);
        // The Sale passed in still holds the old column values, so the row is read again. Tests
        // must use the returned copy, and the row must exist for value() to succeed.
        return await(SaleRepository().getById(sale.id)).value();
    }

    // Inserts only the payment row and leaves the amounts on the sale itself as they were. Without
    // a reference, the default QVariant is bound as NULL.
    void addPayment(const Sale& sale, const QString& method, qint64 amount, const QVariant& reference = {})
    {
        exec(u"INSERT INTO sale_payments (id, sale_id, method, amount, reference, created_at) "
             u"VALUES (?, ?, ?, ?, ?, ?)"_s,
            {newId(), sale.id, method, amount, reference, nowIso()});
    }

    // The screen has to be up first, as the panel belongs to it. The load is run to its end and
    // the events drained, so the panel already shows the sale on return; the pointer stays usable
    // when a test opens another sale.
    SaleDetailPanel* openInPanel(const Sale& sale)
    {
        SalesHistoryView* view = showView();
        run(controller().detail.openSaleDetail(sale));
        drainEvents();
        return view->detailPanel();
    }

    static QString textOf(QLabel* label) { return label ? label->text() : u"<none>"_s; }
};

TEST_F(SaleDetailPanelTest, ShowsOnlyTheRowsThatApplyToTheSale)
{
    const Customer omar = addCustomer(u"Omar Haddad"_s);
    struct Case {
        const char* name;
        Sale sale;
        QString customer;
        bool discountRow;
        bool changeRow;
        bool notesRow;
    };
    const Sale plain = addSale({.invoiceNo = u"INV-1"_s});
    // The amounts agree with each other: 2000 less 200 discount is the total of 1800, and 1850
    // paid less 1800 leaves 50 change.
    const Sale full = changed(addSale({.invoiceNo = u"INV-2"_s, .customerId = omar.id, .total = 1800}),
        u"subtotal = 2000, discount_amount = 200, paid_amount = 1850, change_amount = 50, notes = ?"_s,
        {u"Gift wrap"_s});
    // An empty string is stored here rather than NULL, and it must hide the notes row just the
    // same.
    const Sale emptyNotes = changed(addSale({.invoiceNo = u"INV-3"_s}), u"notes = ''"_s, {});
    // This sale refers to a customer that cannot be found, so the panel has no name to show and
    // falls back to the walk-in label.
    const Sale goneCustomer = addSaleOfMissingCustomer(u"INV-4"_s);
    const Case cases[] = {
        {"a plain walk-in sale", plain, trKey(u"salesHistory.walkIn"_s), false, false, false},
        {"discount, change and notes", full, u"Omar Haddad"_s, true, true, true},
        {"empty notes", emptyNotes, trKey(u"salesHistory.walkIn"_s), false, false, false},
        {"a customer row that is gone", goneCustomer, trKey(u"salesHistory.walkIn"_s), false, false, false},
    };
    SalesHistoryView* view = showView();
    SaleDetailPanel* panel = view->detailPanel();
    // Showing the screen alone does not open the panel; it takes a sale.
    EXPECT_FALSE(panel->isVisible());
    // The order of the cases matters. The sale with every optional row comes before two sales
    // without them, so a discount, change or notes row left behind in the reused panel would fail
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(controller().detail.openSaleDetail(c.sale));
        drainEvents();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->width(), SaleDetailPanel::kPanelWidth);
        EXPECT_EQ(panel->invoiceLabel()->text(), ltrIsolate(c.sale.invoiceNo));
        EXPECT_EQ(textOf(panel->detailValue(u"salesHistory.metaCustomer"_s)), c.customer);
        EXPECT_EQ(textOf(panel->detailValue(u"salesHistory.metaCashier"_s)), admin.fullName);
        // The accessors give null for a row that was not built, so comparing with null tests
        // whether the row is there, not what it says.
        EXPECT_EQ(panel->detailValue(u"salesHistory.metaNotes"_s) != nullptr, c.notesRow);
        EXPECT_EQ(panel->totalValue(u"salesHistory.totalDiscount"_s) != nullptr, c.discountRow);
        EXPECT_EQ(panel->totalValue(u"salesHistory.totalChange"_s) != nullptr, c.changeRow);
        EXPECT_EQ(
            textOf(panel->totalValue(u"salesHistory.totalTotal"_s)), ltrIsolate(formatMoney(c.sale.total)));
        EXPECT_EQ(textOf(panel->totalValue(u"salesHistory.totalPaid"_s)),
            ltrIsolate(formatMoney(c.sale.paidAmount)));
    }
    // The last shown with every row: the discount as a negative amount.
    run(controller().detail.openSaleDetail(full));
    drainEvents();
    // The minus sign comes from formatting a negative amount. Line discounts and return totals
    // differ: there U+2212 is put in front of a positive amount.
    EXPECT_EQ(textOf(panel->totalValue(u"salesHistory.totalDiscount"_s)), ltrIsolate(formatMoney(-200)));
    EXPECT_EQ(textOf(panel->totalValue(u"salesHistory.totalSubtotal"_s)), ltrIsolate(formatMoney(2000)));
    EXPECT_EQ(textOf(panel->totalValue(u"salesHistory.totalChange"_s)), ltrIsolate(formatMoney(50)));
    EXPECT_EQ(textOf(panel->detailValue(u"salesHistory.metaNotes"_s)), u"Gift wrap"_s);

    panel->closeButton()->click();
    drainEvents();
    // Closing also clears the controller's open sale, so the panel's visibility and the
    // controller's state must agree afterwards.
    EXPECT_FALSE(controller().detail.openSale.value());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(SaleDetailPanelTest, LinesShowVariantAddOnsDiscountAndWhatWasReturned)
{
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .status = u"partially_returned"_s});
    // 2700 is the total of the line, not the unit price: three units give the 900 each that is
    // expected below.
    const QString burger = addSaleLine(sale, 2700, 3);
    const QString water = addSaleLine(sale, 100, 1);
    // One add-on is free and one costs 150, since only a priced add-on gets an amount after its
    // name.
    const QList<LineAddon> addons{
        {std::nullopt, u"Sauces"_s, u"Ketchup"_s, 0}, {std::nullopt, u"Extras"_s, u"Cheese"_s, 150}};
    // Sets the discount without touching the line total, so the unit price shown stays 2700 / 3 =
    // 900 and the 300 appears as a separate part.
    exec(u"UPDATE sale_items SET variant_name = 'Large', addons_json = ?, discount_amount = 300, "
         u"returned_qty = 1 WHERE id = ?"_s,
        {*lineAddonsToJson(addons), burger});
    addPayment(sale, u"cash"_s, 1000);
    addPayment(sale, u"card"_s, 1800, u"AUTH-77"_s);

    SaleDetailPanel* panel = openInPanel(sale);
    ASSERT_EQ(panel->itemRows().size(), 2);
    QWidget* first = panel->itemRows()[0];
    QWidget* second = panel->itemRows()[1];
    EXPECT_EQ(first->findChild<AutoDirectionText*>(u"saleItemName"_s)->text(), u"Item 1 \u2014 Large"_s);
    EXPECT_EQ(second->findChild<AutoDirectionText*>(u"saleItemName"_s)->text(), u"Item 2"_s);
    ASSERT_NE(first->findChild<SaleAddonsLine*>(), nullptr);
    EXPECT_EQ(first->findChild<SaleAddonsLine*>()->text(),
        u"Ketchup  \u00B7  Cheese "_s + ltrIsolate(u"+"_s + formatMoney(150)));
    // A line without add-ons has no add-ons widget at all, not an empty one.
    EXPECT_EQ(second->findChild<SaleAddonsLine*>(), nullptr);
    // The quantity with its price and the discount are wrapped by ltrIsolate separately, with the
    // two spaces between them outside both. One wrap around the whole text would not match.
    EXPECT_EQ(first->findChild<QLabel*>(u"saleItemQuantity"_s)->text(),
        ltrIsolate(u"3 x "_s + formatMoney(900)) + u"  "_s + ltrIsolate(u"\u2212"_s + formatMoney(300)));
    EXPECT_EQ(
        second->findChild<QLabel*>(u"saleItemQuantity"_s)->text(), ltrIsolate(u"1 x "_s + formatMoney(100)));
    QLabel* returned = first->findChild<QLabel*>(u"saleItemReturned"_s);
    ASSERT_NE(returned, nullptr);
    // The wording is spelled out in English here, so this check also covers the translated pattern
    // and the order of its two numbers, 1 returned of 3 sold.
    EXPECT_EQ(returned->text(), u"Returned %1 of %2"_s.arg(ltrIsolate(u"1"_s), ltrIsolate(u"3"_s)));
    EXPECT_EQ(returned->palette().color(QPalette::WindowText), activeTheme().scheme.error);
    // The second line has nothing returned, so the label is missing rather than reading "0 of 1".
    EXPECT_EQ(second->findChild<QLabel*>(u"saleItemReturned"_s), nullptr);

    ASSERT_EQ(panel->paymentRows().size(), 2);
    // The cash payment was stored without a reference and must have no reference label; the card
    // payment after it must have one.
    EXPECT_EQ(panel->paymentRows()[0]->findChild<QLabel*>(u"salePaymentReference"_s), nullptr);
    ASSERT_NE(panel->paymentRows()[1]->findChild<QLabel*>(u"salePaymentReference"_s), nullptr);
    EXPECT_EQ(
        panel->paymentRows()[1]->findChild<QLabel*>(u"salePaymentReference"_s)->text(), u"\u00B7 AUTH-77"_s);
}

TEST_F(SaleDetailPanelTest, ListsTheTwentyFiveNewestReturnsEachWithItsReprint)
{
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .status = u"partially_returned"_s});
    // Each return is one second later and 10 larger than the one before, so its number, time and
    // amount all identify it. The number is padded to four digits: i = 6 gives RET-0006.
    for (int i = 1; i <= 30; ++i) {
        addReturn(sale, u"RET-%1"_s.arg(i, 4, 10, QChar(u'0')), now().addSecs(i), 10 * i);
    }
    SaleDetailPanel* panel = openInPanel(sale);
    // Thirty returns are stored and 25 are listed, newest first, so the rows run from 30 down to
    // 30 - 25 + 1 = 6 and the five oldest are left out.
    ASSERT_EQ(panel->returnRows().size(), 25);
    EXPECT_EQ(panel->returnRows().first()->findChild<QLabel*>(u"saleReturnNo"_s)->text(),
        ltrIsolate(u"RET-0030"_s));
    EXPECT_EQ(
        panel->returnRows().last()->findChild<QLabel*>(u"saleReturnNo"_s)->text(), ltrIsolate(u"RET-0006"_s));
    QLabel* amount = panel->returnRows().first()->findChild<QLabel*>(u"saleReturnTotal"_s);
    // The newest return is the thirtieth, so its amount is 10 * 30 = 300.
    EXPECT_EQ(amount->text(), ltrIsolate(u"\u2212"_s + formatMoney(300)));
    EXPECT_EQ(amount->palette().color(QPalette::WindowText), activeTheme().scheme.error);
    auto* reprint = panel->returnRows().first()->findChild<QToolButton*>(u"saleReturnReprint"_s);
    ASSERT_NE(reprint, nullptr);
    EXPECT_EQ(reprint->toolTip(), trKey(u"salesHistory.reprintReturnReceipt"_s));

    // A sale without returns has no returns section at all.
    const Sale other = addSale({.invoiceNo = u"INV-2"_s});
    run(controller().detail.openSaleDetail(other));
    drainEvents();
    EXPECT_TRUE(panel->returnRows().isEmpty());
    // Section titles are shown in upper case, so the comparison needs toUpper(); against the plain
    // translation it could pass even with the section still there.
    for (QLabel* title : panel->findChildren<QLabel*>(u"sectionTitle"_s)) {
        EXPECT_NE(title->text(), trKey(u"salesHistory.sectionReturns"_s).toUpper());
    }
}

TEST_F(SaleDetailPanelTest, ACafeSaleShowsItsOrderTypeBesideTheStatus)
{
    const Sale cafe = addSale({.invoiceNo = u"INV-1"_s, .orderType = u"dine_in"_s});
    const Sale retail = addSale({.invoiceNo = u"INV-2"_s});
    SaleDetailPanel* panel = openInPanel(cafe);
    ASSERT_NE(panel->orderTypeChip(), nullptr);
    EXPECT_EQ(panel->orderTypeChip()->orderType(), u"dine_in"_s);
    EXPECT_EQ(panel->orderTypeChip()->text(), orderTypeLabel(u"dine_in"_s));
    ASSERT_NE(panel->statusChip(), nullptr);
    // x() is relative to the parent widget, so the two positions can only be compared once both
    // chips are known to share a parent.
    EXPECT_EQ(panel->orderTypeChip()->parentWidget(), panel->statusChip()->parentWidget());
    EXPECT_LT(panel->orderTypeChip()->x(), panel->statusChip()->x());

    run(controller().detail.openSaleDetail(retail));
    drainEvents();
    // The chip of the cafe sale must go when a sale without an order type takes over the panel,
    // while the status chip stays.
    EXPECT_EQ(panel->orderTypeChip(), nullptr);
    EXPECT_EQ(panel->statusChip()->status(), u"completed"_s);
}

TEST_F(SaleDetailPanelTest, WhileTheDetailLoadsTheVeilCoversTheRecordAlreadyShown)
{
    const Sale earlier = addSale({.invoiceNo = u"INV-0"_s});
    addSaleLine(earlier, 500);
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .total = 4200});
    addSaleLine(sale, 4200);
    SaleDetailPanel* panel = openInPanel(earlier);
    ASSERT_EQ(panel->itemRows().size(), 1);

    // Holds back the items of this one sale only. The id is captured by value, so the predicate
    // does not rely on the local sale.
    source().holdItems = [id = sale.id](const QString& saleId) { return saleId == id; };
    // Started detached because the load stops at the gate, and waiting for it here would never
    // end. One waiter at the gate shows that the load has really got there before the panel is
    // examined.
    runDetached(u"test"_s, controller().detail.openSaleDetail(sale));
    ASSERT_TRUE(waitFor([&] { return source().gate.waiting() == 1; }));
    drainEvents();
    EXPECT_TRUE(panel->overlay()->isLoading());
    EXPECT_TRUE(panel->overlay()->veil()->isVisible());
    // Invoice number, total and date come from the Sale handed to the controller, so they can
    // change at once while the lines are still being read.
    EXPECT_EQ(panel->invoiceLabel()->text(), ltrIsolate(u"INV-1"_s));
    EXPECT_EQ(textOf(panel->totalValue(u"salesHistory.totalTotal"_s)), ltrIsolate(formatMoney(4200)));
    EXPECT_NE(panel->detailValue(u"salesHistory.metaDate"_s), nullptr);
    // Not the lines of the sale shown before.
    EXPECT_TRUE(panel->itemRows().isEmpty());

    // Letting the load through must lift the veil and fill in the lines. Both sales have exactly
    // one line, so the final count proves something only because the list was seen empty during
    // the load.
    source().gate.open();
    ASSERT_TRUE(waitFor([&] { return !controller().detail.loadingDetail.value(); }));
    drainEvents();
    EXPECT_FALSE(panel->overlay()->isLoading());
    EXPECT_EQ(panel->itemRows().size(), 1);
}

TEST_F(SaleDetailPanelTest, TheActionBarFollowsTheSaleAndTheRole)
{
    const Sale completed = addSale({.invoiceNo = u"INV-1"_s});
    addSaleLine(completed, 500);
    const Sale voided = addSale({.invoiceNo = u"INV-2"_s, .status = u"cancelled"_s});
    addSaleLine(voided, 500);
    SaleDetailPanel* panel = openInPanel(completed);
    ASSERT_NE(panel->returnButton(), nullptr);
    ASSERT_NE(panel->voidButton(), nullptr);
    EXPECT_TRUE(panel->reprintButton()->isEnabled());
    EXPECT_TRUE(panel->returnButton()->isEnabled());
    EXPECT_TRUE(panel->voidButton()->isEnabled());
    EXPECT_EQ(panel->returnButton()->variant(), AppButtonVariant::primary);
    EXPECT_EQ(panel->voidButton()->variant(), AppButtonVariant::danger);
    EXPECT_EQ(panel->reprintButton()->variant(), AppButtonVariant::secondary);

    run(controller().detail.openSaleDetail(voided));
    drainEvents();
    // A voided sale can still be reprinted. Return and void stay in place but disabled, each with
    // a tooltip giving its reason.
    EXPECT_TRUE(panel->reprintButton()->isEnabled());
    EXPECT_FALSE(panel->returnButton()->isEnabled());
    EXPECT_EQ(panel->returnButton()->toolTip(), trKey(u"salesHistory.nothingLeftToReturn"_s));
    EXPECT_FALSE(panel->voidButton()->isEnabled());
    EXPECT_EQ(panel->voidButton()->toolTip(), trKey(u"salesHistory.saleAlreadyVoided"_s));

    // The sale stays open while the user changes. For a cashier, return and void are not built at
    // all, unlike the disabled buttons of a voided sale; the buttons are fetched again because
    // those read earlier belonged to the previous role.
    await(session().logout());
    signInAsNew(u"cara"_s, UserRole::cashier);
    drainEvents();
    ASSERT_NE(panel->reprintButton(), nullptr);
    EXPECT_EQ(panel->returnButton(), nullptr);
    EXPECT_EQ(panel->voidButton(), nullptr);
}

// Through the screen on a real database: the return is stored and everything on the panel
// comes from the reload its events start.
TEST_F(SaleDetailPanelTest, ACreditReturnOfOneUnitShowsOnThePanelAfterTheEvents)
{
    const Customer omar = addCustomer(u"Omar Haddad"_s);
    // The total matches the three lines: 900 + 500 + 300 = 1700. The customer is needed for a
    // refund to credit.
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .customerId = omar.id, .total = 1700});
    addSaleLine(sale, 900, 3);
    addSaleLine(sale, 500, 1);
    addSaleLine(sale, 300, 1);
    SaleDetailPanel* panel = openInPanel(sale);
    ASSERT_EQ(panel->itemRows().size(), 3);
    ASSERT_TRUE(panel->returnButton()->isEnabled());

    panel->returnButton()->click();
    drainEvents();
    auto* dialog = openDialog<ReturnDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->state().lineCount(), 3);
    // One of the three units on the 900 line is chosen, so the refund is 900 / 3 = 300. Segment 1
    // of the method choice is credit, as the state check confirms.
    dialog->stepper(0)->plusButton()->click();
    dialog->methodChoice()->segment(1)->click();
    EXPECT_EQ(dialog->state().refundMethod(), u"credit"_s);
    EXPECT_EQ(dialog->totalLabel()->text(), ltrIsolate(formatMoney(300)));
    dialog->primaryButton()->click();
    // The dialog goes away once the return is stored, but the panel reloads separately, so the
    // test lets that settle before reading any row.
    ASSERT_TRUE(waitFor([&] { return openDialog<ReturnDialog>() == nullptr; }));
    settle();
    drainEvents();

    // One of five units has come back, which makes the sale partially returned.
    EXPECT_EQ(panel->statusChip()->status(), u"partially_returned"_s);
    EXPECT_EQ(panel->statusChip()->label(), trKey(u"salesHistory.statusPartlyReturned"_s));
    ASSERT_EQ(panel->itemRows().size(), 3);
    QLabel* returned = panel->itemRows()[0]->findChild<QLabel*>(u"saleItemReturned"_s);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->text(),
        trKey(u"salesHistory.returnedOf"_s,
            {{u"returned"_s, ltrIsolate(u"1"_s)}, {u"total"_s, ltrIsolate(u"3"_s)}}));
    ASSERT_EQ(panel->returnRows().size(), 1);
    QLabel* number = panel->returnRows()[0]->findChild<QLabel*>(u"saleReturnNo"_s);
    // The number is generated when the return is saved, so only its prefix can be expected.
    EXPECT_TRUE(number->text().contains(u"RET-"_s));
    QLabel* amount = panel->returnRows()[0]->findChild<QLabel*>(u"saleReturnTotal"_s);
    EXPECT_EQ(amount->text(), ltrIsolate(u"\u2212"_s + formatMoney(300)));
    EXPECT_EQ(amount->palette().color(QPalette::WindowText), activeTheme().scheme.error);
    // A single return rules out voiding the whole sale, while the remaining units can still be
    // returned, so only the void button is disabled.
    ASSERT_NE(panel->voidButton(), nullptr);
    EXPECT_FALSE(panel->voidButton()->isEnabled());
    EXPECT_EQ(panel->voidButton()->toolTip(), trKey(u"salesHistory.saleHasReturnsVoidUnavailable"_s));
    EXPECT_TRUE(panel->returnButton()->isEnabled());
}

} // namespace
} // namespace zavod::test

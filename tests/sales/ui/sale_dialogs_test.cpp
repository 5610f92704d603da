/*
 * Exercises the return dialog and the void dialog as a user reaches them, from the buttons of the
 * detail panel. Each test stores a sale, opens it in the panel, clicks through to the dialog,
 * changes its fields and checks both the widgets and the state behind them. Saving is
 * asynchronous: the dialog is busy until the database answers, then closes on success or stays
 * open with its entries on refusal. The barcode scanner is paused while a dialog is up and has to
 * resume after it closes.
 */
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "data/database_service.h"
#include "sales/ui/return_dialog.h"
#include "sales/ui/return_qty_stepper.h"
#include "sales/ui/sale_detail_panel.h"
#include "sales/ui/sale_status_chip.h"
#include "sales/ui/sales_history_view.h"
#include "sales/ui/void_sale_dialog.h"
#include "sales_history_ui_fixture.h"
#include "support/database_gate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

class SaleDialogsTest : public SalesHistoryUiTest {
public:
    // Shows the screen with `sale` open in its panel.
    SaleDetailPanel* openInPanel(const Sale& sale)
    {
        SalesHistoryView* view = showView();
        run(controller().detail.openSaleDetail(sale));
        drainEvents();
        return view->detailPanel();
    }

    // The check is an EXPECT because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one. The result is null when no dialog opened, which callers
    // test first.
    ReturnDialog* openReturn(const Sale& sale)
    {
        SaleDetailPanel* panel = openInPanel(sale);
        EXPECT_TRUE(panel->returnButton() && panel->returnButton()->isEnabled());
        panel->returnButton()->click();
        drainEvents();
        return openDialog<ReturnDialog>();
    }

    // Reads the stored row rather than the panel, so it tells whether the database really changed.
    // The sale must exist, since the result is dereferenced unchecked.
    static QString statusOf(const Sale& sale) { return await(SaleRepository().getById(sale.id))->status; }
};

TEST_F(SaleDialogsTest, TheReturnDialogOffersWhatIsLeftAndOnlyCashForAWalkInSale)
{
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .status = u"partially_returned"_s, .total = 1600});
    // Both units of this line are marked as returned below, so nothing of it is left to offer.
    const QString done = addSaleLine(sale, 600, 2);
    addSaleLine(sale, 1000, 2);
    await(DatabaseService::instance().run([done](Connection& c) {
        c.rawQuery(u"UPDATE sale_items SET returned_qty = 2 WHERE id = ?"_s, {done});
    }));
    // Taken before the dialog opens, so the pause seen afterwards is known to come from the
    // dialog.
    ASSERT_FALSE(scanner().paused());
    ReturnDialog* dialog = openReturn(sale);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->title(), u"Return / exchange \u00B7 INV-1"_s);
    // The dialog counts only lines with something left. Index 0 is therefore the second line of
    // the sale, and indexes here must not be taken for positions in the sale.
    ASSERT_EQ(dialog->state().lineCount(), 1);
    EXPECT_EQ(dialog->state().line(0).item.productName, u"Item 2"_s);
    EXPECT_EQ(dialog->nothingLeftLabel(), nullptr);

    // Segment 1 is credit. A walk-in sale has no customer to hold it, so the choice is disabled, a
    // note gives the reason and the method stays cash.
    EXPECT_FALSE(dialog->methodChoice()->segment(1)->isEnabled());
    ASSERT_NE(dialog->walkInNote(), nullptr);
    EXPECT_EQ(dialog->walkInNote()->text(), trKey(u"salesHistory.walkInCreditUnavailable"_s));
    EXPECT_EQ(dialog->state().refundMethod(), u"cash"_s);

    // Nothing chosen yet: no refund, no restock choice, nothing to process.
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    EXPECT_FALSE(dialog->restockBox(0)->isEnabled());
    EXPECT_FALSE(dialog->stepper(0)->minusButton()->isEnabled());
    EXPECT_EQ(dialog->refundLabel(0)->text(), ltrIsolate(formatMoney(0)));

    dialog->stepper(0)->plusButton()->click();
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    EXPECT_TRUE(dialog->restockBox(0)->isEnabled());
    // The line total is 1000 for two units, so one unit refunds 500 and two refund 1000. At two
    // the plus button has reached the limit and switches itself off.
    EXPECT_EQ(dialog->refundLabel(0)->text(), ltrIsolate(formatMoney(500)));
    EXPECT_EQ(dialog->totalLabel()->text(), ltrIsolate(formatMoney(500)));
    dialog->stepper(0)->plusButton()->click();
    EXPECT_FALSE(dialog->stepper(0)->plusButton()->isEnabled());
    EXPECT_EQ(dialog->stepper(0)->field()->text(), u"2"_s);
    EXPECT_EQ(dialog->totalLabel()->text(), ltrIsolate(formatMoney(1000)));

    dialog->closeButton()->click();
    ASSERT_TRUE(waitFor([&] { return openDialog<ReturnDialog>() == nullptr; }));
    // The scanner is waited for separately, as it may resume a little after the dialog has gone.
    ASSERT_TRUE(waitFor([&] { return !scanner().paused(); }));
}

TEST_F(SaleDialogsTest, TheQuantityFieldTakesDigitsAndKeepsTheLineWithinWhatIsLeft)
{
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .total = 1000});
    addSaleLine(sale, 1000, 2);
    ReturnDialog* dialog = openReturn(sale);
    ASSERT_NE(dialog, nullptr);
    ReturnQtyStepper* stepper = dialog->stepper(0);
    QLineEdit* field = stepper->field();
    struct Case {
        const char* name;
        QString typed;
        bool focusOut; // else Return
        QString whileTyping;
        double qty;
        QString after;
    };
    // While typing, the field keeps the text as entered but the quantity is already limited: 7
    // shows "7" and counts as 2. Return or leaving the field then rewrites the text from the
    // quantity, with three decimals for a fraction (1.5 becomes "1.500") and none for a whole
    // number. The quantity a lone point keeps is 0, because the field was emptied before it was
    // typed.
    const Case cases[] = {
        {"7 with 2 left, Return", u"7"_s, false, u"7"_s, 2, u"2"_s},
        {"7 with 2 left, leaving the field", u"7"_s, true, u"7"_s, 2, u"2"_s},
        {"a half and a unit", u"1.5"_s, false, u"1.5"_s, 1.5, u"1.500"_s},
        {"letters do not type", u"a1b"_s, false, u"1"_s, 1, u"1"_s},
        {"emptied, Return", u""_s, false, u""_s, 0, u"0"_s},
        {"a lone point, leaving the field keeps the quantity", u"."_s, true, u"."_s, 0, u"0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setFocus();
        // Clears what the previous case left, so each case starts from an empty field and a
        // quantity of 0.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.whileTyping);
        EXPECT_DOUBLE_EQ(dialog->state().line(0).qty, c.qty);
        EXPECT_EQ(dialog->refundLabel(0)->text(), ltrIsolate(formatMoney(dialog->state().refund(0))));
        if (c.focusOut) {
            // The event is sent straight to the field, so this path does not depend on the window
            // system really moving the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(field, &out);
        } else {
            QTest::keyClick(field, Qt::Key_Return);
        }
        drainEvents();
        EXPECT_EQ(field->text(), c.after);
        // Rewriting the text must leave the cursor at its end, ready for more digits.
        EXPECT_EQ(field->cursorPosition(), int(field->text().size()));
        // Return in the field settles the quantity only.
        EXPECT_NE(openDialog<ReturnDialog>(), nullptr);
    }
    dialog->reject();
}

TEST_F(SaleDialogsTest, ARefusedReturnKeepsTheDialogOpenWithItsEntries)
{
    const Customer omar = addCustomer(u"Omar Haddad"_s);
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s, .customerId = omar.id, .total = 1000});
    addSaleLine(sale, 1000, 2);
    ReturnDialog* dialog = openReturn(sale);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->methodChoice()->segment(1)->isEnabled());
    EXPECT_EQ(dialog->walkInNote(), nullptr);
    dialog->stepper(0)->plusButton()->click();
    // Restock starts ticked, so this click turns it off. The value checked after the refusal then
    // differs from the default, and a dialog that reset itself would be noticed.
    dialog->restockBox(0)->click();
    dialog->methodChoice()->segment(1)->click();
    dialog->reasonEdit()->setPlainText(u"torn bag"_s);
    // Voided elsewhere while the dialog was open.
    await(SaleRepository().voidSale(sale.id, u"wrong till"_s));
    // Drops earlier notifications, so the last one read below can only come from the refused
    // return.
    clearNotifications();

    // The database is held busy, so the save is seen running however fast the machine answers.
    test::DatabaseGate gate;
    dialog->primaryButton()->click();
    // With the gate closed the save cannot finish, so the busy state and the disabled cancel
    // button can be checked without a race.
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    gate.open();
    ASSERT_TRUE(waitFor([&] { return !dialog->isSaving(); }));
    drainEvents();
    // Compares pointers: it must be the same dialog still open, not a new one in its place.
    ASSERT_EQ(openDialog<ReturnDialog>(), dialog);
    EXPECT_EQ(lastNotification().title, trKey(u"salesHistory.errProcessReturn"_s));
    EXPECT_EQ(lastNotification().message, u"Cannot return a cancelled sale"_s);
    EXPECT_DOUBLE_EQ(dialog->state().line(0).qty, 1.0);
    EXPECT_FALSE(dialog->state().line(0).restock);
    EXPECT_EQ(dialog->state().refundMethod(), u"credit"_s);
    EXPECT_EQ(dialog->reasonEdit()->toPlainText(), u"torn bag"_s);
    EXPECT_EQ(dialog->stepper(0)->field()->text(), u"1"_s);
    // Both buttons work again after the refusal, so the user can retry or leave.
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    dialog->reject();
}

TEST_F(SaleDialogsTest, TheVoidDialogNeedsAReasonAndClosesOnceTheSaleIsVoided)
{
    const Sale sale = addSale({.invoiceNo = u"INV-7"_s, .total = 2500});
    addSaleLine(sale, 2500, 1);
    SaleDetailPanel* panel = openInPanel(sale);
    panel->voidButton()->click();
    drainEvents();
    auto* dialog = openDialog<VoidSaleDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->title(), u"Void invoice INV-7"_s);
    EXPECT_TRUE(dialog->warningLabel()->text().contains(ltrIsolate(formatMoney(2500))));
    EXPECT_EQ(dialog->reasonEdit()->placeholderText(), trKey(u"salesHistory.voidReasonHint"_s));
    // Focus arrives through the event loop, so it is waited for rather than checked at once.
    ASSERT_TRUE(waitFor([&] { return dialog->reasonEdit()->hasFocus(); }));
    EXPECT_EQ(dialog->primaryButton()->variant(), AppButtonVariant::danger);
    // The button is enabled even with no reason entered; the reason is checked when it is clicked.
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());

    // Spaces alone count as no reason. The sale must stay completed and the typed text must be
    // left as it was.
    dialog->reasonEdit()->setPlainText(u"   "_s);
    clearNotifications();
    dialog->primaryButton()->click();
    ASSERT_TRUE(waitFor([&] { return !dialog->isSaving(); }));
    drainEvents();
    ASSERT_EQ(openDialog<VoidSaleDialog>(), dialog);
    // Said under the reason field, with no notification over the dialog's buttons.
    EXPECT_EQ(dialog->field(u"reason"_s)->error(), trKey(u"salesHistory.notifyVoidReasonRequired"_s));
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(statusOf(sale), u"completed"_s);
    EXPECT_EQ(dialog->reasonEdit()->toPlainText(), u"   "_s);

    dialog->reasonEdit()->setPlainText(u"wrong till"_s);
    dialog->primaryButton()->click();
    ASSERT_TRUE(waitFor([&] { return openDialog<VoidSaleDialog>() == nullptr; }));
    EXPECT_EQ(statusOf(sale), u"cancelled"_s);
    EXPECT_EQ(lastNotification().message, u"Invoice INV-7 was voided"_s);
    ASSERT_TRUE(waitFor([&] { return !scanner().paused(); }));
    // The dialog closes before the panel has caught up, so the reload is given time to finish
    // before the status chip and the void button are read.
    settle();
    drainEvents();
    EXPECT_EQ(panel->statusChip()->status(), u"cancelled"_s);
    EXPECT_FALSE(panel->voidButton()->isEnabled());
}

} // namespace
} // namespace zavod::test

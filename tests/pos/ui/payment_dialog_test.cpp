/*
 * Exercises the payment dialog from its prefilled cash row to the stored sale and payments. Each
 * test puts one item worth the due into the cart, opens the dialog as a running coroutine and
 * edits payment rows addressed by index. Fields show decimal text while the stored amounts are
 * minor units, so 1,250.00 on screen is 125000 in the database. Refused checkouts are checked as
 * well as accepted ones, including that the dialog stays open.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "customer_accounts/customer_repository.h"
#include "pos/ui/payment_dialog.h"
#include "till_dialog_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PaymentDialogTest : public test::TillDialogTest {
protected:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        openOwnerShift();
        openPos();
    }
    void TearDown() override
    {
        // Rejecting lets the task end; it is then awaited so that it does not run on into the base
        // teardown.
        if (PaymentDialog* dialog = window().openDialog<PaymentDialog>()) {
            dialog->reject();
        }
        if (m_run) {
            test::await(std::move(*m_run));
        }
        TillDialogTest::TearDown();
    }

    // A cart worth `due` and the dialog open over it.
    PaymentDialog* open(qint64 due)
    {
        pos().addProductQty1(addProduct(u"Item"_s, due));
        m_run.emplace(showPaymentDialog(pos(), window().widget()));
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<PaymentDialog>() != nullptr; }));
        return window().openDialog<PaymentDialog>();
    }

    // Clicks the complete button and lets the checkout finish.
    void complete(PaymentDialog* dialog)
    {
        QTest::mouseClick(dialog->completeButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([this] { return !pos().checkoutBusy.value(); }));
        test::drainEvents();
    }

    // Types at the edit's cursor, over its selection when it has one.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    bool dialogOpen() { return window().openDialog<PaymentDialog>() != nullptr; }
    ScannerInputService& scanner() { return *m_scanner; }

private:
    ScannerInputService* m_scanner = nullptr;
    std::optional<QCoro::Task<>> m_run;
};

TEST_F(PaymentDialogTest, OpensWithTheWholeDueInCashAndCompletesInCash)
{
    PaymentDialog* dialog = open(125000);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(scanner().paused());
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->amountEdit(0)->text(), u"1,250.00"_s);
    // Cash has no reference field, so the accessor gives null; a card row has one.
    EXPECT_EQ(dialog->referenceEdit(0), nullptr);
    EXPECT_EQ(dialog->removeButton(0), nullptr) << "the only row cannot go";
    EXPECT_EQ(dialog->customerText(), u"Walk-in"_s);
    EXPECT_EQ(dialog->tenderedText(), u"$1,250.00"_s);
    EXPECT_EQ(dialog->remainingText(), QString());
    EXPECT_EQ(dialog->changeText(), QString());
    EXPECT_EQ(dialog->completeButton()->text(), u"Complete sale"_s);
    EXPECT_TRUE(dialog->completeButton()->isEnabled());
    // The cast also gives null when nothing at all has the focus, so both cases pass.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "no field has the focus";

    // A click outside does not close; Enter in the field does nothing while the amount falls
    // short, and completes as the button does once it covers the due.
    clickOutside(dialog);
    EXPECT_TRUE(dialogOpen());
    dialog->amountEdit(0)->selectAll();
    type(dialog->amountEdit(0), u"12"_s);
    // 12 means 1200 minor units, far below the 125000 due.
    ASSERT_FALSE(dialog->completeButton()->isEnabled());
    QTest::keyClick(dialog->amountEdit(0), Qt::Key_Return);
    test::drainEvents();
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(storedSales().isEmpty());
    dialog->amountEdit(0)->selectAll();
    type(dialog->amountEdit(0), u"1250"_s);
    ASSERT_TRUE(dialog->completeButton()->isEnabled());
    QTest::keyClick(dialog->amountEdit(0), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([this] { return !dialogOpen(); }));
    EXPECT_FALSE(scanner().paused());
    const QList<Sale> sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    const QList<SalePayment> payments = storedPayments(sales[0].id);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    // The text "1250", typed without separator or decimals, is stored as the same amount as the
    // prefilled "1,250.00".
    EXPECT_EQ(payments[0].amount, 125000);
}

TEST_F(PaymentDialogTest, ThePrefilledAmountCanBeEditedAndOnlyDigitsAndThePointGetIn)
{
    PaymentDialog* dialog = open(125000);
    ASSERT_TRUE(dialog);
    QLineEdit* amount = dialog->amountEdit(0);
    // The comma already in the field comes from the dialog's own formatting; a typed one is
    // refused like the minus and the letter.
    type(amount, u"-,x"_s);
    EXPECT_EQ(amount->text(), u"1,250.00"_s) << "nothing of that is let in";
    // Moves to the end without selecting. Two backspaces leave "1,250." and typing 75 makes it
    // "1,250.75".
    amount->end(false);
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClick(amount, Qt::Key_Backspace);
    type(amount, u"75"_s);
    EXPECT_EQ(amount->text(), u"1,250.75"_s);
    // Places the cursor behind the leading 1. The comma is dropped and the 9 goes in there; the
    // grouping is not redone, which gives "19,250.75".
    amount->setCursorPosition(1);
    type(amount, u",9"_s);
    EXPECT_EQ(amount->text(), u"19,250.75"_s) << "typed in the middle";
    QTest::keyClick(amount, Qt::Key_Backspace);
    EXPECT_EQ(amount->text(), u"1,250.75"_s);
    // 1250.75 tendered against 1250.00 due.
    EXPECT_EQ(dialog->changeText(), u"$0.75"_s);

    // Pasted text keeps its digits and points only.
    amount->selectAll();
    // insert replaces the selection. Without the comma and the letter "100.5" is left, and 1250.00
    // - 100.50 = 1149.50 remains.
    amount->insert(u"1,0a0.5"_s);
    EXPECT_EQ(amount->text(), u"100.5"_s);
    EXPECT_EQ(dialog->remainingText(), u"$1,149.50"_s);
    EXPECT_FALSE(dialog->completeButton()->isEnabled());
}

TEST_F(PaymentDialogTest, AnOverpayingCardGivesChangeAndIsPassedOnWhole)
{
    PaymentDialog* dialog = open(1000);
    ASSERT_TRUE(dialog);
    dialog->addMethodButton(u"card"_s)->click();
    ASSERT_EQ(dialog->rowCount(), 2);
    // The cash row already covers the 1000 due, so the new row starts empty instead of showing a
    // zero.
    EXPECT_EQ(dialog->amountEdit(1)->text(), QString()) << "nothing remains";
    ASSERT_TRUE(dialog->removeButton(0) && dialog->removeButton(1));
    QTest::mouseClick(dialog->removeButton(0), Qt::LeftButton);
    test::drainEvents();
    // Rows are numbered by position: with the cash row gone, index 0 is the card row from here on.
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->removeButton(0), nullptr);
    ASSERT_TRUE(dialog->referenceEdit(0));
    type(dialog->amountEdit(0), u"12.00"_s);
    // The blanks around the reference are typed on purpose; the stored value is "A-1" without
    // them.
    QTest::keyClicks(dialog->referenceEdit(0), u" A-1 "_s);

    EXPECT_EQ(dialog->changeText(), u"$2.00"_s);
    EXPECT_EQ(dialog->completeButton()->text(), u"Complete · change $2.00"_s);
    complete(dialog);
    EXPECT_FALSE(dialogOpen());
    const QList<Sale> sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].changeAmount, 200);
    const QList<SalePayment> payments = storedPayments(sales[0].id);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].method, u"card"_s);
    // The payment keeps the full 1200 and the sale records the 200 of change, rather than the
    // payment being cut to the 1000 due.
    EXPECT_EQ(payments[0].amount, 1200);
    EXPECT_EQ(payments[0].reference, u"A-1"_s);
}

TEST_F(PaymentDialogTest, ARefusedCheckoutKeepsTheDialogAndItsRows)
{
    PaymentDialog* dialog = open(1000);
    ASSERT_TRUE(dialog);
    dialog->amountEdit(0)->selectAll();
    type(dialog->amountEdit(0), u"6"_s);
    EXPECT_EQ(dialog->remainingText(), u"$4.00"_s);
    dialog->addMethodButton(u"credit"_s)->click();
    // A new row is prefilled with what remains: 10.00 - 6.00 = 4.00.
    EXPECT_EQ(dialog->amountEdit(1)->text(), u"4.00"_s);
    // The credit part counts towards the tendered total and is also shown separately, so nothing
    // remains and the button is enabled.
    EXPECT_EQ(dialog->tenderedText(), u"$10.00"_s);
    EXPECT_EQ(dialog->onCreditText(), u"$4.00"_s);
    EXPECT_EQ(dialog->remainingText(), QString());
    EXPECT_TRUE(dialog->completeButton()->isEnabled());

    // No customer: the checkout refuses and the rows stay as typed.
    clearNotifications();
    complete(dialog);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(lastNotification().message, u"Attach a customer to sell on credit"_s);
    EXPECT_EQ(dialog->amountEdit(0)->text(), u"6"_s);
    EXPECT_EQ(dialog->amountEdit(1)->text(), u"4.00"_s);

    // The customer chosen meanwhile shows in the title and the sale goes through.
    Customer mona;
    mona.id = newId();
    mona.name = u"Mona"_s;
    mona.creditLimit = 10000;
    // Set on the controller while the dialog is open, which must follow the change. The credit
    // limit of 10000 leaves room for the 400 on credit.
    pos().customer = test::await(CustomerRepository().create(mona));
    EXPECT_EQ(dialog->customerText(), u"Mona"_s);
    complete(dialog);
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(storedSales().size(), 1);
    // One payment row for the 6.00 in cash and one for the 4.00 on credit.
    EXPECT_EQ(storedPayments(storedSales()[0].id).size(), 2);
}

TEST_F(PaymentDialogTest, NothingDueAsksForAnAmountAndFillRemainingGivesZeroWhenCovered)
{
    PaymentDialog* dialog = open(0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->amountEdit(0)->text(), u"0.00"_s);
    // Zero covers a due of zero, so the button is enabled; it is the checkout that refuses a sale
    // without an amount.
    ASSERT_TRUE(dialog->completeButton()->isEnabled());
    clearNotifications();
    complete(dialog);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(lastNotification().title, u"Checkout"_s);
    EXPECT_EQ(lastNotification().message, u"Enter a payment amount"_s);

    dialog->addMethodButton(u"other"_s)->click();
    type(dialog->amountEdit(1), u"3"_s);
    // Fill sets the row to the due less the other rows, ignoring its own 3. With 0 due and 0 in
    // the cash row that gives "0".
    dialog->fillAction(1)->trigger();
    EXPECT_EQ(dialog->amountEdit(1)->text(), u"0"_s);
    dialog->fillAction(0)->trigger();
    EXPECT_EQ(dialog->amountEdit(0)->text(), u"0"_s);
    EXPECT_TRUE(storedSales().isEmpty());
}

TEST_F(PaymentDialogTest, FillRemainingCompletesTheRowAndCancelClosesWithoutASale)
{
    PaymentDialog* dialog = open(2500);
    ASSERT_TRUE(dialog);
    dialog->amountEdit(0)->selectAll();
    type(dialog->amountEdit(0), u"10"_s);
    dialog->addMethodButton(u"card"_s)->click();
    // 25.00 due less 10.00 in cash leaves 15.00 for the card.
    EXPECT_EQ(dialog->amountEdit(1)->text(), u"15.00"_s);
    // Emptied first to show that fill works the amount out again and does not depend on what the
    // row held.
    dialog->amountEdit(1)->clear();
    dialog->fillAction(1)->trigger();
    EXPECT_EQ(dialog->amountEdit(1)->text(), u"15.00"_s);
    EXPECT_EQ(dialog->remainingText(), QString());

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_FALSE(dialogOpen());
    EXPECT_FALSE(scanner().paused());
    EXPECT_TRUE(storedSales().isEmpty());
    // Cancelling leaves the item in the cart, so the cashier can try again.
    EXPECT_EQ(pos().cart.value().size(), 1);
}

} // namespace
} // namespace zavod

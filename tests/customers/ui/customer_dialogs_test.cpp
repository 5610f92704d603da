/*
 * Opens the real customer dialogs on a test window, types into their fields, presses save and
 * checks both what the user sees and what reaches the database. The tests share one course: a
 * refused save keeps the dialog open with the typed text and an error under the field, and an
 * accepted one closes it. A dialog is held in a QPointer because it is destroyed on closing, and
 * waitClosed() must have returned before results are read. Customers are fetched again with
 * stored() after bookings, since a Customer value does not follow the database.
 */
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "customers/ui/credit_adjustment_dialog.h"
#include "customers/ui/customer_balance_banner.h"
#include "customers/ui/customer_form_dialog.h"
#include "customers/ui/loyalty_points_dialog.h"
#include "customers/ui/receive_payment_dialog.h"
#include "customers_ui_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomerDialogsTest : public test::CustomersUiTest {
protected:
    // Waits until the dialog object is destroyed, which is when the QPointer turns null, not
    // merely hidden. The remaining events are then handled before the caller goes on.
    template <typename D> void waitClosed(const QPointer<D>& dialog)
    {
        ASSERT_TRUE(test::waitFor([&] { return !dialog; }));
        test::drainEvents();
    }
};

TEST_F(CustomerDialogsTest, TheFormShowsEachRefusalUnderItsFieldKeepsWhatWasTypedAndThenCreates)
{
    QPointer<CustomerFormDialog> dialog = CustomerFormDialog::open(&controller(), std::nullopt, window());
    test::drainEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->title(), u"New customer"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Create"_s);
    // Scanner input is held back while the dialog is open and must be released once it has closed,
    // as checked further down.
    EXPECT_TRUE(scanner().paused());

    // The three long texts are one character over their limits of 120, 200 and 500, so the first
    // refused length is tested. All five fields are wrong at once, because one save must report
    // every one of them.
    dialog->nameField()->setText(QString(121, u'n'));
    dialog->phoneField()->setText(u"12ab"_s);
    dialog->emailField()->setText(u"a@b"_s);
    dialog->addressField()->setText(QString(201, u'a'));
    dialog->notesEdit()->setPlainText(QString(501, u'x'));
    pressSave(dialog);
    // The pointer is still set, so the refused save has not closed and destroyed the dialog.
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameField()->error(), u"Name must be at most 120 characters"_s);
    EXPECT_EQ(dialog->phoneField()->error(), u"Enter a valid phone number"_s);
    EXPECT_EQ(dialog->emailField()->error(), u"Enter a valid email address"_s);
    EXPECT_EQ(dialog->addressField()->error(), u"Address must be at most 200 characters"_s);
    EXPECT_EQ(dialog->notesField()->error(), u"Notes must be at most 500 characters"_s);
    EXPECT_EQ(dialog->phoneField()->text(), u"12ab"_s);
    EXPECT_EQ(dialog->notesEdit()->toPlainText().size(), 501);

    // Spaces alone count as no name, which gives a different message from the one for a long name.
    dialog->nameField()->setText(u"  "_s);
    pressSave(dialog);
    EXPECT_EQ(dialog->nameField()->error(), u"Name is required"_s);

    // The field's check lets the letter through; the amount does not.
    dialog->nameField()->setText(u" Mariam "_s);
    dialog->phoneField()->setText(u"0790 123 4567"_s);
    dialog->emailField()->setText(QString());
    dialog->addressField()->setText(QString());
    dialog->notesEdit()->setPlainText(QString());
    dialog->creditLimitField()->setText(u"12a5"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->creditLimitField()->error(), u"Invalid amount: 12a5"_s);
    EXPECT_EQ(dialog->creditLimitField()->text(), u"12a5"_s);
    EXPECT_EQ(rowCount(u"customers"_s), 0);

    // The text is 150.5 in Arabic-Indic digits with the Arabic decimal separator U+066B, and is
    // stored as 15050 hundredths.
    dialog->creditLimitField()->setText(u"\u0661\u0665\u0660\u066B\u0665"_s);
    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_FALSE(scanner().paused());
    const PagedResult<Customer> stored = test::await(customers.listCustomers(5, 1));
    ASSERT_EQ(stored.total, 1);
    EXPECT_EQ(stored.items.first().name, u"Mariam"_s);
    EXPECT_EQ(stored.items.first().creditLimit, 15050);
    // An emptied optional field is stored as no value, not as an empty string.
    EXPECT_EQ(stored.items.first().email, std::nullopt);
}

TEST_F(CustomerDialogsTest, EditingOpensOnTheStoredValuesAndSavesWhatIsChanged)
{
    Customer customer = addCustomer(u"Tariq"_s, u"0790"_s, -150050);
    customer.email = u"t@example.com"_s;
    customer.notes = u"Pays monthly"_s;
    test::await(customers.update(customer));
    // Read back so that the dialog opens on the row as the database holds it.
    customer = stored(customer.id);
    QPointer<CustomerFormDialog> dialog = CustomerFormDialog::open(&controller(), customer, window());
    test::drainEvents();
    EXPECT_EQ(dialog->title(), u"Edit customer"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Save"_s);
    EXPECT_EQ(dialog->nameField()->text(), u"Tariq"_s);
    EXPECT_EQ(dialog->phoneField()->text(), u"0790"_s);
    EXPECT_EQ(dialog->emailField()->text(), u"t@example.com"_s);
    // -150050 hundredths is shown grouped and with its sign, so a negative limit also survives
    // being opened for editing.
    EXPECT_EQ(dialog->creditLimitField()->text(), u"-1,500.50"_s);
    EXPECT_EQ(dialog->notesEdit()->toPlainText(), u"Pays monthly"_s);

    // Clearing the two fields has different results: the phone becomes no value, while an empty
    // credit limit is saved as 0.
    dialog->phoneField()->setText(QString());
    dialog->creditLimitField()->setText(QString());
    pressSave(dialog);
    waitClosed(dialog);
    const Customer saved = stored(customer.id);
    EXPECT_EQ(saved.phone, std::nullopt);
    EXPECT_EQ(saved.creditLimit, 0);
    EXPECT_EQ(saved.notes, u"Pays monthly"_s);
}

TEST_F(CustomerDialogsTest, APaymentCannotBeReceivedFromACustomerWhoOwesNothing)
{
    struct Case {
        qint64 balance;
        bool receivable;
    };
    // A positive balance is what the customer owes. At zero, or at -1000 where the customer is in
    // credit, there is nothing to receive and the button stays disabled.
    for (const Case& c : {Case{0, false}, Case{-1000, false}, Case{2500, true}}) {
        SCOPED_TRACE(c.balance);
        const Customer customer = addCustomer(u"Owes %1"_s.arg(c.balance));
        // A new customer already stands at zero, so that case needs no booking.
        if (c.balance != 0) {
            book(customer.id, c.balance, u"adjustment"_s);
        }
        QPointer<ReceivePaymentDialog> dialog
            = ReceivePaymentDialog::open(&controller(), stored(customer.id), window());
        test::drainEvents();
        EXPECT_EQ(dialog->title(), u"Receive payment"_s);
        EXPECT_EQ(dialog->primaryButton()->isEnabled(), c.receivable);
        EXPECT_EQ(dialog->amountField()->helper(), u"Outstanding: "_s + ltrIsolate(formatMoney(c.balance)));
        EXPECT_EQ(
            dialog->banner()->balanceLabel()->text(), u"Balance: "_s + ltrIsolate(formatMoney(c.balance)));
        // Closed and destroyed before the next round, so that dialogs do not pile up on the
        // window.
        dialog->reject();
        waitClosed(dialog);
    }
}

TEST_F(CustomerDialogsTest, APaymentAboveTheBalanceKeepsTheDialogOpenAndOneWithinItCloses)
{
    const Customer customer = addCustomer(u"Hana"_s);
    book(customer.id, 5000, u"credit_sale"_s);
    QPointer<ReceivePaymentDialog> dialog
        = ReceivePaymentDialog::open(&controller(), stored(customer.id), window());
    test::drainEvents();
    EXPECT_TRUE(scanner().paused());
    pressSave(dialog);
    EXPECT_EQ(dialog->amountField()->error(), u"Amount is required"_s);
    // 60 is 6000 hundredths against a balance of 5000, so the payment is refused.
    dialog->amountField()->setText(u"60"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().title, u"Payment"_s);
    // The refusal is under the amount as well.
    EXPECT_EQ(dialog->amountField()->error(), lastNotification().message);
    // Remembered now because the accepted payment must withdraw this very notification, and the
    // topic is what identifies it.
    const QString topic = lastNotification().topic;
    EXPECT_EQ(dialog->amountField()->text(), u"60"_s);
    // Exactly the balance is still allowed and brings it to 0.
    dialog->amountField()->setText(u"50.00"_s);
    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_TRUE(withdrawnTopics().contains(topic));
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(stored(customer.id).creditBalance, 0);
}

TEST_F(CustomerDialogsTest, TheAdjustmentDirectionAndATypedMinusDecideTheSignBooked)
{
    const Customer customer = addCustomer(u"Sami"_s);
    book(customer.id, 2000, u"credit_sale"_s);
    QPointer<CreditAdjustmentDialog> dialog
        = CreditAdjustmentDialog::open(&controller(), stored(customer.id), window());
    test::drainEvents();
    EXPECT_EQ(dialog->title(), u"Adjust balance"_s);
    EXPECT_EQ(dialog->direction(), CreditDirection::increase);
    EXPECT_EQ(dialog->directionChoice()->segment(0)->text(), u"Increase debt"_s);
    dialog->amountField()->setText(u"50"_s);
    // A reason of spaces is refused like an empty one. Nothing is booked by this attempt, as the
    // balance after the second one shows.
    dialog->reasonEdit()->setPlainText(u"   "_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->field(u"reason"_s)->error(), u"Reason is required"_s);
    // The amount typed earlier is still in its field, so the next save books -5000: 2000 - 5000
    // gives -3000.
    dialog->directionChoice()->segment(1)->click();
    EXPECT_EQ(dialog->direction(), CreditDirection::decrease);
    dialog->reasonEdit()->setPlainText(u"Returned crates"_s);
    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_EQ(stored(customer.id).creditBalance, -3000);
    EXPECT_EQ(lastNotification().message, u"Balance reduced by "_s + ltrIsolate(u"$50.00"_s));

    dialog = CreditAdjustmentDialog::open(&controller(), stored(customer.id), window());
    test::drainEvents();
    // This new dialog is left in its starting direction, increase, so the typed minus alone turns
    // the booking negative: -3000 - 1000 gives -4000.
    dialog->amountField()->setText(u"-10.00"_s);
    dialog->reasonEdit()->setPlainText(u"Rounding"_s);
    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_EQ(stored(customer.id).creditBalance, -4000);
}

TEST_F(CustomerDialogsTest, ARedeemOfMorePointsThanHeldKeepsTheDialogOpenWithTheNumberTyped)
{
    const Customer customer = addCustomer(u"Dina"_s);
    test::await(customers.addLoyaltyPoints(customer.id, 40));
    QPointer<LoyaltyPointsDialog> dialog
        = LoyaltyPointsDialog::open(&controller(), stored(customer.id), window());
    test::drainEvents();
    EXPECT_EQ(dialog->title(), u"Loyalty points"_s);
    EXPECT_EQ(dialog->currentPointsLabel()->text(), u"Points balance: 40"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Add"_s);
    dialog->modeChoice()->segment(1)->click();
    EXPECT_EQ(dialog->mode(), LoyaltyMode::redeem);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Redeem"_s);

    // A fraction is refused with a message under the field, before the number of points held comes
    // into it.
    dialog->pointsField()->setText(u"4.5"_s);
    pressSave(dialog);
    EXPECT_EQ(dialog->pointsField()->error(), u"Points must be a whole number"_s);
    // One more than the 40 held. The refusal shows both as a notification and under the field, and
    // the stored points stay as they were.
    dialog->pointsField()->setText(u"41"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().title, u"Redeem points"_s);
    EXPECT_EQ(lastNotification().message, u"Insufficient loyalty points: has 40, requested 41"_s);
    EXPECT_EQ(dialog->pointsField()->error(), u"Insufficient loyalty points: has 40, requested 41"_s);
    EXPECT_EQ(dialog->pointsField()->text(), u"41"_s);
    EXPECT_EQ(stored(customer.id).loyaltyPoints, 40);

    // These are the Arabic-Indic digits for 40, so redeeming exactly what is held is accepted and
    // leaves 0.
    dialog->pointsField()->setText(u"\u0664\u0660"_s);
    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_EQ(stored(customer.id).loyaltyPoints, 0);
}

} // namespace
} // namespace zavod

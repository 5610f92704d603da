/*
 * Works the till's dialogs for holding an order, resuming one, choosing a customer, editing a line
 * and discounting the sale, and then the calculator panel, with clicks and keys. The outcome is
 * read from the cart, the repositories, the notifications and the scanner's paused state. Each
 * dialog comes from an opener coroutine: open stores its task and waits for the dialog to appear,
 * and finish awaits that task to its end. A test must therefore close the dialog before it calls
 * finish or opens the next one, or the wait has nothing to end it.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/tooltip_icon_button.h"
#include "customer_accounts/customer_repository.h"
#include "pos/held_order_repository.h"
#include "pos/ui/calculator_panel.h"
#include "pos/ui/cart_line_edit_dialog.h"
#include "pos/ui/held_orders_dialog.h"
#include "pos/ui/hold_order_dialog.h"
#include "pos/ui/sale_customer_picker_dialog.h"
#include "pos/ui/sale_discount_dialog.h"
#include "till_dialog_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SaleDialogsTest : public test::TillDialogTest {
protected:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        openPos();
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave its dialog up. Rejecting it lets the
        // opener end; otherwise the finish below would wait on a dialog nobody closes.
        for (QDialog* dialog : window().widget()->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                dialog->reject();
            }
        }
        // The opener works with the till and the window, so it has to end before the base fixture
        // takes them down.
        finish();
        TillDialogTest::TearDown();
    }

    // Starts an opener and waits for its dialog.
    template <typename T> T* open(QCoro::Task<> opener)
    {
        // The new opener was already called to make the argument, so this wait only works out if
        // the previous dialog has been closed by then.
        finish();
        m_run.emplace(std::move(opener));
        // The lookup goes by type: open<QDialog> accepts whichever dialog the opener shows, while
        // a concrete type also checks that it is the right one.
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<T>() != nullptr; }));
        return window().openDialog<T>();
    }
    // Waits for the opener to end: the dialog has closed and what it started has run.
    void finish()
    {
        // With no opener running this does nothing, so tests may call it freely and open and
        // TearDown can call it again. The reset matters because a task that has been moved from
        // must not be awaited a second time.
        if (m_run) {
            test::await(std::move(*m_run));
            m_run.reset();
        }
    }
    ScannerInputService& scanner() { return *m_scanner; }

    Customer addCustomer(const QString& name, const QString& phone = QString())
    {
        Customer customer;
        customer.id = newId();
        customer.name = name;
        // No phone leaves the field unset instead of storing an empty string.
        if (!phone.isEmpty()) {
            customer.phone = phone;
        }
        return test::await(CustomerRepository().create(customer));
    }
    // Goes through key events and not setText, so what the field refuses to accept as typing is
    // dropped here as it would be for a user. Selecting all first makes the Backspace clear the
    // old text.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Holds the whole cart, so the cart should be empty beforehand or earlier lines go into the
    // order too. The product is named after the label, which is how a resumed cart is recognised
    // later: "Newer" gives "Newer item".
    void holdCart(const QString& label, qint64 price)
    {
        pos().addProductQty1(addProduct(label + u" item"_s, price));
        test::await(pos().holdOrder(label));
    }

private:
    ScannerInputService* m_scanner = nullptr;
    std::optional<QCoro::Task<>> m_run;
};

TEST_F(SaleDialogsTest, TheHoldDialogProposesTheTimeRefusesABlankLabelAndHoldsOnEnter)
{
    pos().addProductQty1(addProduct(u"Tea"_s, 150));
    HoldOrderDialog* dialog = open<HoldOrderDialog>(openHoldOrderDialog(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(scanner().paused());
    const QString now = Clock::current().now().toLocalTime().toString(u"HH:mm"_s);
    EXPECT_EQ(dialog->labelField()->text(), u"Order "_s + now);
    EXPECT_EQ(dialog->title(), u"Hold order"_s);

    QLineEdit* edit = dialog->labelField()->lineEdit();
    // Spaces alone count as blank, so the dialog stays open with the error under the field.
    typeInto(edit, u"   "_s);
    QTest::keyClick(edit, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(dialog->labelField()->error(), u"Enter a name"_s);
    EXPECT_EQ(window().openDialog<HoldOrderDialog>(), dialog);

    // The outer spaces are there to be trimmed: the order is stored as "Window seat".
    typeInto(edit, u" Window seat "_s);
    QTest::keyClick(edit, Qt::Key_Return);
    finish();
    EXPECT_FALSE(scanner().paused());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    const QList<HeldOrder> held = test::await(HeldOrderRepository().list());
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.front().label, u"Window seat"_s);

    // A click outside closes it without holding.
    pos().addProductQty1(addProduct(u"Cake"_s, 400));
    // The first hold emptied the cart, so a new product is needed. After the click outside it is
    // still in the cart, and the one held order is the earlier one.
    dialog = open<HoldOrderDialog>(openHoldOrderDialog(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    clickOutside(dialog);
    finish();
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(pos().cart.value().size(), 1);
    EXPECT_EQ(test::await(HeldOrderRepository().list()).size(), 1);
}

TEST_F(SaleDialogsTest, TheHeldOrdersDialogDiscardsAfterAskingAndResumesTheChosenCart)
{
    HeldOrdersDialog* dialog = open<HeldOrdersDialog>(openHeldOrdersDialog(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(scanner().paused()) << "no text field: the scanner stays as it is";
    EXPECT_TRUE(dialog->emptyText()->isVisible());
    EXPECT_EQ(dialog->emptyText()->text(), u"No held orders"_s);
    EXPECT_EQ(dialog->tileCount(), 0);

    // Both orders are held while the dialog is open, so its tiles have to appear without reopening
    // it.
    holdCart(u"Older"_s, 150);
    holdCart(u"Newer"_s, 400);
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->tileCount() == 2; }))
        << "the list follows the reload";
    EXPECT_FALSE(dialog->emptyText()->isVisible());
    EXPECT_EQ(dialog->tileTitle(0), u"Newer"_s);
    EXPECT_EQ(dialog->tileTitle(1), u"Older"_s);
    // The first held order is the newest, the same order as the tiles, so it belongs to tile 0.
    const HeldOrder newer = pos().heldOrders.value().front();
    EXPECT_EQ(dialog->tileSubtitle(0),
        u"Held at "_s + newer.createdAt.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s));

    // Tile 1 is "Older". Its discard button only opens a confirm dialog on top; the tile goes
    // after that is confirmed.
    QTest::mouseClick(dialog->discardButton(1), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<ConfirmDialog>() != nullptr; }));
    ConfirmDialog* confirm = window().openDialog<ConfirmDialog>();
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->tileCount() == 1; }));
    EXPECT_EQ(window().openDialog<HeldOrdersDialog>(), dialog) << "it stays open after a discard";
    EXPECT_EQ(dialog->tileTitle(0), u"Newer"_s);

    // "Newer" is now the one tile left, at index 0. Resuming it closes the dialog, puts its line
    // back in the cart and removes the order from the repository.
    QTest::mouseClick(dialog->resumeButton(0), Qt::LeftButton);
    finish();
    EXPECT_FALSE(window().openDialog<HeldOrdersDialog>());
    EXPECT_EQ(cartNames(), QStringList{u"Newer item x1"_s});
    EXPECT_TRUE(test::await(HeldOrderRepository().list()).isEmpty());
}

TEST_F(SaleDialogsTest, ThePickerListsTwentySearchesByPrefixAndWalkInDetaches)
{
    // 22 clients and Mona make 23, more than the 20 rows listed. Padding to two digits keeps the
    // names in numeric order when sorted as text, so row 0 is "Client 00" and row 3 "Client 03".
    for (int i = 0; i < 22; ++i) {
        addCustomer(u"Client %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    const Customer mona = addCustomer(u"Mona Haddad"_s, u"0791234567"_s);
    // Attached up front, so that closing the picker, which keeps the customer, can be told from
    // walk-in, which clears it.
    pos().selectCustomer(mona);

    SaleCustomerPickerDialog* dialog
        = open<SaleCustomerPickerDialog>(pickCustomerForSale(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(scanner().paused());
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->rowCount() == 20; }));
    EXPECT_EQ(dialog->rowTitle(0), u"Client 00"_s);
    EXPECT_TRUE(test::waitFor([dialog] { return dialog->searchField()->hasFocus(); }));

    // The search waits for a pause in typing: right after the keys the 20 rows are still there,
    // and the single match for "079" comes later.
    QTest::keyClicks(dialog->searchField(), u"079"_s);
    EXPECT_EQ(dialog->rowCount(), 20) << "nothing is searched before the quiet time";
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->rowCount() == 1; }));
    EXPECT_EQ(dialog->rowTitle(0), u"Mona Haddad"_s);
    EXPECT_EQ(dialog->rowSubtitle(0), u"0791234567"_s);
    EXPECT_TRUE(dialog->rowCredit(0).isEmpty());

    // Adds to the text already typed, so the search is now for "079x" and finds nobody.
    QTest::keyClicks(dialog->searchField(), u"x"_s);
    ASSERT_TRUE(test::waitFor([dialog] { return !dialog->messageText().isEmpty(); }));
    EXPECT_EQ(dialog->messageText(), u"No customers match \"079x\""_s);

    // The close button leaves the customer attached.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    finish();
    EXPECT_FALSE(scanner().paused());
    ASSERT_TRUE(pos().customer.value());

    dialog = open<SaleCustomerPickerDialog>(pickCustomerForSale(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->walkInButton(), Qt::LeftButton);
    finish();
    EXPECT_FALSE(pos().customer.value());
    EXPECT_FALSE(scanner().paused());

    dialog = open<SaleCustomerPickerDialog>(pickCustomerForSale(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    // The rows are loaded after the dialog opens, so row 3 can be clicked only once they are in.
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->rowCount() == 20; }));
    QTest::mouseClick(dialog->rowWidget(3), Qt::LeftButton);
    finish();
    ASSERT_TRUE(pos().customer.value());
    EXPECT_EQ(pos().customer.value()->name, u"Client 03"_s);
}

TEST_F(SaleDialogsTest, TheLineEditorChecksItsFieldsAndRefusesAPriceThatIsNoAmount)
{
    pos().addProductQty1(addProduct(u"Tea"_s, 250));
    CartLineEditDialog* dialog = open<CartLineEditDialog>(openCartLineEditor(pos(), 0, window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Tea"_s);
    EXPECT_EQ(dialog->quantityField()->text(), u"1"_s);
    EXPECT_EQ(dialog->priceField()->text(), u"2.50"_s);
    EXPECT_TRUE(dialog->discountField()->isEnabled());
    EXPECT_EQ(dialog->costLine()->text(), u"Unit cost: $1.25"_s);
    // A copy, not a reference: it is compared with the cart after each refused save to show the
    // line was left alone.
    const CartLine before = pos().cart.value().front();

    typeInto(dialog->quantityField()->lineEdit(), u"0"_s);
    QTest::keyClick(dialog->quantityField()->lineEdit(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(dialog->quantityField()->error(), u"Must be greater than zero"_s);

    // The minus sign is dropped while typing, which leaves 2. That quantity stays in the field and
    // counts in the later steps.
    typeInto(dialog->quantityField()->lineEdit(), u"-2"_s);
    EXPECT_EQ(dialog->quantityField()->text(), u"2"_s) << "only digits and the point can be typed";
    // "5." passes as typing, since digits and the point are allowed, but is no amount. It is
    // therefore refused on saving, by a notification.
    typeInto(dialog->priceField()->lineEdit(), u"5."_s);
    clearNotifications();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([dialog] { return !dialog->isSaving(); }));
    EXPECT_EQ(lastNotification().title, u"Edit line"_s);
    EXPECT_EQ(lastNotification().message, u"Invalid amount: 5."_s);
    EXPECT_EQ(window().openDialog<CartLineEditDialog>(), dialog);
    EXPECT_EQ(pos().cart.value().front(), before);

    typeInto(dialog->priceField()->lineEdit(), u"3"_s);
    // The line is 2 at 3.00, a subtotal of 6.00, so a discount of 7 is more than the line is
    // worth.
    typeInto(dialog->discountField()->lineEdit(), u"7"_s);
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([dialog] { return !dialog->isSaving(); }));
    EXPECT_EQ(lastNotification().message, u"Line discount cannot exceed the line subtotal"_s);
    // Under the discount field too, which has the focus to correct it.
    EXPECT_EQ(dialog->discountField()->error(), u"Line discount cannot exceed the line subtotal"_s);
    EXPECT_TRUE(dialog->discountField()->lineEdit()->hasFocus());
    EXPECT_EQ(pos().cart.value().front(), before);
    // Kept to check further down that a successful save withdraws this notification.
    const QString topic = lastNotification().topic;
    EXPECT_FALSE(topic.isEmpty());

    // 0.5 is stored as 50 and the price of 3 as 300, in hundredths. Saving now also takes the
    // quantity of 2 typed earlier.
    typeInto(dialog->discountField()->lineEdit(), u"0.5"_s);
    QTest::keyClick(dialog->discountField()->lineEdit(), Qt::Key_Return);
    finish();
    // The refusals' notifications go once the edit is applied.
    EXPECT_TRUE(withdrawnTopics().contains(topic));
    const CartLine& edited = pos().cart.value().front();
    EXPECT_DOUBLE_EQ(edited.qty, 2);
    EXPECT_EQ(edited.unitPrice, 300);
    EXPECT_EQ(edited.discountAmount, 50);
}

TEST_F(SaleDialogsTest, WithoutTheDiscountPermissionTheFieldIsOffAndApplyingClearsTheDiscount)
{
    pos().addProductQty1(addProduct(u"Tea"_s, 250));
    // The discount is put on the line before the logout, while the session may still give one.
    pos().updateLine(0, 100, std::nullopt, 250, 1);
    test::await(session().logout());

    CartLineEditDialog* dialog = open<CartLineEditDialog>(openCartLineEditor(pos(), 0, window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->discountField()->isEnabled());
    EXPECT_EQ(dialog->discountField()->helper(), u"You do not have permission to apply discounts"_s);
    // Only the quantity is changed, yet saving without the permission also sets the line's
    // discount to 0.
    typeInto(dialog->quantityField()->lineEdit(), u"3"_s);
    QTest::keyClick(dialog->quantityField()->lineEdit(), Qt::Key_Return);
    finish();
    EXPECT_DOUBLE_EQ(pos().cart.value().front().qty, 3);
    EXPECT_EQ(pos().cart.value().front().discountAmount, 0);
}

TEST_F(SaleDialogsTest, TheSaleDiscountDialogRefusesAPercentAbove100AndRemovesWithoutAsking)
{
    pos().addProductQty1(addProduct(u"Basket"_s, 9995));
    SaleDiscountDialog* dialog = open<SaleDiscountDialog>(openSaleDiscountDialog(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->subtotalLine()->text(), u"Cart subtotal: $99.95"_s);
    EXPECT_EQ(dialog->valueField()->text(), QString());
    QLineEdit* edit = dialog->valueField()->lineEdit();

    QTest::keyClick(edit, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(dialog->valueField()->error(), u"Enter a number"_s);

    // Segment 1 is percent. The mode has to be switched before typing, as 100.5 is refused for
    // being above 100 percent.
    QTest::mouseClick(dialog->modeChoice()->segment(1), Qt::LeftButton);
    EXPECT_EQ(dialog->mode(), SaleDiscountMode::percent);
    typeInto(edit, u"100.5"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(dialog->valueField()->error(), u"Percent cannot exceed 100"_s);
    EXPECT_EQ(pos().saleDiscount.value(), 0);

    typeInto(edit, u"10"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    finish();
    // 10 percent of 9995 is 999.5, which is rounded up to 1000.
    EXPECT_EQ(pos().saleDiscount.value(), 1000);

    dialog = open<SaleDiscountDialog>(openSaleDiscountDialog(pos(), window().widget()));
    ASSERT_TRUE(dialog);
    // Logging out with the dialog already open shows that the permission is checked on saving too,
    // not just on opening; the discount stays at 1000.
    test::await(session().logout());
    typeInto(dialog->valueField()->lineEdit(), u"5"_s);
    clearNotifications();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([dialog] { return !dialog->isSaving(); }));
    EXPECT_EQ(lastNotification().title, u"Discount"_s);
    EXPECT_EQ(lastNotification().message, PermissionDeniedException(u"applyDiscount"_s).message());
    EXPECT_EQ(pos().saleDiscount.value(), 1000);

    // The session is still logged out here. finish returns without a confirm dialog being
    // answered, so removing asks nothing.
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    finish();
    EXPECT_EQ(pos().saleDiscount.value(), 0);
}

TEST_F(SaleDialogsTest, TheScannerIsPausedInTheDialogsWithFieldsAndResumedOnEveryWayOut)
{
    pos().addProductQty1(addProduct(u"Tea"_s, 250));
    // The opener is a function and not a task, so a dialog starts only when its row's turn comes.
    // pauses is what the scanner should report while it is open.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> opener;
        bool pauses;
        std::function<void(QDialog*)> close;
    };
    QWidget* parent = window().widget();
    const auto escape = [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); };
    const auto outside = [this](QDialog* d) { clickOutside(d); };
    // Held orders is the one row that leaves the scanner running, as it has no text field. The
    // last row deletes the dialog instead of closing it: its opener must still end and the scanner
    // resume.
    const QList<Case> cases{
        {"hold, escape", [&] { return openHoldOrderDialog(pos(), parent); }, true, escape},
        {"hold, outside", [&] { return openHoldOrderDialog(pos(), parent); }, true, outside},
        {"held orders", [&] { return openHeldOrdersDialog(pos(), parent); }, false, outside},
        {"picker, escape", [&] { return pickCustomerForSale(pos(), parent); }, true, escape},
        {"picker, outside", [&] { return pickCustomerForSale(pos(), parent); }, true, outside},
        {"line edit, cancel", [&] { return openCartLineEditor(pos(), 0, parent); }, true,
            [](QDialog* d) {
                QTest::mouseClick(static_cast<FormDialog*>(d)->cancelButton(), Qt::LeftButton);
            }},
        {"line edit, outside", [&] { return openCartLineEditor(pos(), 0, parent); }, true, outside},
        {"sale discount, outside", [&] { return openSaleDiscountDialog(pos(), parent); }, true, outside},
        {"sale discount, window gone", [&] { return openSaleDiscountDialog(pos(), parent); }, true,
            [](QDialog* d) { delete d; }},
    };
    for (const Case& c : cases) {
        QDialog* dialog = open<QDialog>(c.opener());
        ASSERT_TRUE(dialog) << c.name;
        EXPECT_EQ(scanner().paused(), c.pauses) << c.name;
        c.close(dialog);
        // The scanner is checked after the opener has ended, not merely after the dialog has
        // closed.
        finish();
        EXPECT_FALSE(window().openDialog<QDialog>()) << c.name;
        EXPECT_FALSE(scanner().paused()) << c.name;
    }
}

// Sends press, move and release straight to the bar. The global start is taken once, before
// anything moves, because the bar travels with the panel and a later mapping would count the shift
// twice.
void dragBy(QWidget* bar, QPoint from, QPoint by)
{
    const QPoint global = bar->mapToGlobal(from);
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(from), QPointF(global), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &press);
    // A move has no button of its own; the held left button goes in the second argument, the set
    // of pressed buttons, which is how a drag is told from hovering.
    QMouseEvent move(
        QEvent::MouseMove, QPointF(from + by), QPointF(global + by), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), QPointF(global + by), Qt::LeftButton,
        Qt::NoButton, {});
    QCoreApplication::sendEvent(bar, &release);
}

TEST_F(SaleDialogsTest, TheCalculatorPanelWorksByClicksAndOpensEmptyAtItsPlace)
{
    int closed = 0;
    auto* panel
        = static_cast<CalculatorPanel*>(makeCalculatorPanel([&closed] { ++closed; }, window().widget()));
    panel->show();
    test::drainEvents();
    EXPECT_EQ(panel->size(), QSize(252, 392));
    // The place is 12 in from the right and the top of a window 1280 wide: 1280 - 252 - 12 gives x
    // 1016.
    EXPECT_EQ(panel->pos(), QPoint(1280 - 252 - 12, 12));

    for (const QString& face : {u"7"_s, u"+"_s, u"8"_s, u"="_s}) {
        ASSERT_TRUE(panel->key(face)) << face.toStdString();
        QTest::mouseClick(panel->key(face), Qt::LeftButton);
    }
    EXPECT_EQ(panel->displayText(), u"15"_s);

    // Left by 400 fits, so x becomes 616. Down by 900 would give y 912, past the bottom, so the
    // panel stops at 800 - 392, which is 408.
    dragBy(panel->titleBar(), QPoint(60, 20), QPoint(-400, 900));
    EXPECT_EQ(panel->pos(), QPoint(1280 - 252 - 12 - 400, 800 - 392));

    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Hiding and showing stands for reopening: the 15 on the display and the dragged position are
    // both gone afterwards.
    panel->hide();
    panel->show();
    test::drainEvents();
    EXPECT_EQ(panel->displayText(), u"0"_s);
    EXPECT_EQ(panel->pos(), QPoint(1280 - 252 - 12, 12));
    // Deleted by hand while closed is still in scope, since the panel's callback refers to it. Qt
    // takes a deleted child off its parent, so the window will not delete it again.
    delete panel;
}

} // namespace
} // namespace zavod

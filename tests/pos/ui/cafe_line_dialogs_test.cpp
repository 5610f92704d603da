/*
 * Drives the details dialog and the cart line editor through real clicks and keys, then checks the
 * controller and the stored order. Opening either one starts a task that ends when its dialog
 * closes, and the fixture keeps that task in an optional. A test therefore opens, applies or
 * rejects, and then calls the matching finish method before it reads results. Order edits reach
 * the database later than the dialog closes, so settleOrder() comes before checks on the store.
 */
#include "cafe/order_repository.h"
#include "core/actor.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "pos/ui/cart_line_edit_dialog.h"
#include "pos/ui/delivery_details_dialog.h"
#include "till_dialog_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CafeLineDialogsTest : public test::TillDialogTest {
protected:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        setSetting(u"business_mode"_s, u"cafe"_s);
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        openPos();
        tea = addProduct(u"Tea"_s, 300);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave a dialog open. Rejecting it first lets
        // its task end; awaiting the task with the dialog still up would wait for an answer nobody
        // gives.
        for (QDialog* dialog : window().widget()->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                dialog->reject();
            }
        }
        finishDetails();
        if (m_edit) {
            test::await(std::move(*m_edit));
        }
        TillDialogTest::TearDown();
    }

    // The dialog appears some time after the task starts, hence the wait. The result is null when
    // it never appears, so callers assert it before use.
    DeliveryDetailsDialog* openDetails(bool requirePhone)
    {
        m_details.emplace(showDeliveryDetailsDialog(pos(), requirePhone, window().widget()));
        EXPECT_TRUE(
            test::waitFor([this] { return window().openDialog<DeliveryDetailsDialog>() != nullptr; }));
        return window().openDialog<DeliveryDetailsDialog>();
    }
    // The dialog has closed; whether it saved.
    bool finishDetails()
    {
        if (!m_details) {
            return false;
        }
        const bool saved = test::await(std::move(*m_details));
        // A moved-from task would still count as present in the optional. Emptying it keeps
        // TearDown() from awaiting the same task twice.
        m_details.reset();
        return saved;
    }
    CartLineEditDialog* openEditor(int index)
    {
        m_edit.emplace(openCartLineEditor(pos(), index, window().widget()));
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<CartLineEditDialog>() != nullptr; }));
        return window().openDialog<CartLineEditDialog>();
    }
    void finishEditor()
    {
        test::await(std::move(*m_edit));
        m_edit.reset();
    }
    // Returns once the save attempt is over, whether the form was accepted or refused; the caller
    // finds out which from the field errors or the finish method.
    static void apply(FormDialog* dialog)
    {
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([dialog] { return !dialog->isSaving(); }));
    }
    // A saved takeaway order of two teas, loaded into the till.
    Order loadOrder()
    {
        CartLine line;
        line.productId = tea.id;
        line.name = tea.name;
        line.unitPrice = tea.salePrice;
        line.qty = 2;
        line.unit = tea.unit;
        const Order saved = test::await(
            m_orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {line}));
        test::await(pos().openOrder(saved.id));
        settle();
        return saved;
    }
    void settleOrder()
    {
        // Edits to a saved order are written in the background, so the test waits until none is
        // pending before it compares the store with the cart.
        ASSERT_TRUE(test::waitFor([this] { return !pos().orderEditsPending(); }));
        settle();
    }

    ScannerInputService* m_scanner = nullptr;
    OrderRepository m_orders;
    Product tea;

private:
    std::optional<QCoro::Task<bool>> m_details;
    std::optional<QCoro::Task<>> m_edit;
};

TEST_F(CafeLineDialogsTest, TheTakeawayFormAcceptsAnEmptyFormUntilItIsToBeStoredAsACustomer)
{
    DeliveryDetailsDialog* dialog = openDetails(false);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isDeliveryForm());
    EXPECT_EQ(dialog->title(), u"Customer details"_s);
    EXPECT_FALSE(dialog->saveBox()->isChecked());
    EXPECT_TRUE(m_scanner->paused());
    clickOutside(dialog);
    EXPECT_EQ(window().openDialog<DeliveryDetailsDialog>(), dialog) << "a click outside keeps it";

    // With the box ticked the empty form is refused on both name and phone. Clearing the box
    // removes the name error at once, before another apply, and the same empty form is then
    // accepted.
    dialog->saveBox()->setChecked(true);
    apply(dialog);
    EXPECT_EQ(dialog->nameField()->error(), u"Enter the customer's name."_s);
    EXPECT_EQ(dialog->phoneField()->error(), u"Enter the customer's phone number."_s);
    dialog->saveBox()->setChecked(false);
    EXPECT_EQ(dialog->nameField()->error(), std::nullopt);
    apply(dialog);
    EXPECT_TRUE(finishDetails());
    EXPECT_TRUE(pos().deliveryDetails.value().isEmpty());
    EXPECT_FALSE(m_scanner->paused());
}

TEST_F(CafeLineDialogsTest, TheDeliveryFormRequiresThePhoneAndSavesItInItsStoredForm)
{
    pos().deliveryDetails = DeliveryDetails{u"Mona"_s, {}, u"Nile St. 4"_s, {}};
    DeliveryDetailsDialog* dialog = openDetails(true);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isDeliveryForm());
    EXPECT_EQ(dialog->title(), u"Delivery details"_s);
    EXPECT_TRUE(dialog->saveBox()->isChecked()) << "a delivery form stores the customer at first";
    EXPECT_EQ(dialog->addressEdit()->toPlainText(), u"Nile St. 4"_s);
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->phoneField()->lineEdit()->hasFocus(); }))
        << "the name is known: the phone is typed next";

    // Clearing the box shows that the phone is demanded by the delivery form itself and not just
    // for storing a customer.
    dialog->saveBox()->setChecked(false);
    apply(dialog);
    EXPECT_EQ(dialog->phoneField()->error(), u"Enter the customer's phone number."_s);
    EXPECT_EQ(window().openDialog<DeliveryDetailsDialog>(), dialog);

    // Arabic digits become Latin ones, the outer blanks go and the run of three blanks shrinks to
    // one, which gives "0100 555 1234". The note loses its outer blanks too.
    dialog->phoneField()->lineEdit()->setText(u"  ٠١٠٠   ٥٥٥ ١٢٣٤ "_s);
    dialog->notesEdit()->setPlainText(u"  ring twice "_s);
    apply(dialog);
    EXPECT_TRUE(finishDetails());
    EXPECT_EQ(pos().deliveryDetails.value(),
        (DeliveryDetails{u"Mona"_s, u"0100 555 1234"_s, u"Nile St. 4"_s, u"ring twice"_s}));
    EXPECT_FALSE(pos().customer.value()) << "the flag was cleared";
}

TEST_F(CafeLineDialogsTest, TheLineEditorsNoteTakes120CharactersAndGoesToTheOrderLine)
{
    const Order saved = loadOrder();
    CartLineEditDialog* dialog = openEditor(0);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->noteField());
    EXPECT_TRUE(m_scanner->paused());
    QLineEdit* note = dialog->noteField()->lineEdit();
    note->setFocus();
    // Typed key by key, as a user would: of 130 characters the last 10 are not taken.
    QTest::keyClicks(note, QString(130, u'n'));
    EXPECT_EQ(note->text().size(), 120);
    note->setText(u"  no sugar "_s);
    apply(dialog);
    finishEditor();
    settleOrder();
    EXPECT_EQ(test::await(m_orders.getOrder(saved.id))->items.first().notes, std::optional(u"no sugar"_s));
    EXPECT_EQ(pos().cart.value().first().notes, std::optional(u"no sugar"_s));

    // The line went on a phone meanwhile: the editor has closed, the store's refusal is told
    // under the café title and the cart shows the order as stored.
    test::await(
        m_orders.removeItem(saved.id, pos().cart.value().first().orderItemId.value(), currentActor()));
    dialog = openEditor(0);
    ASSERT_TRUE(dialog);
    // Earlier messages are dropped so that the last one read below comes from this save.
    clearNotifications();
    apply(dialog);
    finishEditor();
    EXPECT_FALSE(window().openDialog<CartLineEditDialog>());
    settleOrder();
    EXPECT_EQ(lastNotification().title, u"Café order"_s);
    EXPECT_TRUE(pos().cart.value().isEmpty());
}

TEST_F(CafeLineDialogsTest, OutsideCafeModeTheLineEditorHasNoNote)
{
    setSetting(u"business_mode"_s, u"retail"_s);
    // The mode is changed after the till was opened in café mode, so the controller is reloaded
    // before a line is added.
    test::await(pos().reload());
    pos().addProductQty1(tea);
    CartLineEditDialog* dialog = openEditor(0);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->noteField());
    // Nothing is saved here; the rejection ends the task that finishEditor() awaits.
    dialog->reject();
    finishEditor();
}

} // namespace
} // namespace zavod

/*
 * Checks how customer details and line edits travel from the till into a saved order and back into
 * the cart. The till queues such edits and reloads the order from the store afterwards, so a test
 * first waits for the queue to empty and then for the till to go idle before it compares the two
 * sides. Without a saved order the same calls change just the till's own details and customer.
 * Refusals are checked from both ends: what is reported, and that the till ends up showing what
 * the store holds.
 */
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/clock.h"
#include "core/notification_sink.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Holds two products and helpers that print the cart and the stored order in the same form, so one
// expected list can be checked against both.
class PosCafeLinesTest : public test::CafePosTest {
protected:
    void SetUp() override
    {
        CafePosTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
    }

    // The till's queued order edits have ended and the reloads they caused have run.
    void settleEdits()
    {
        // The queue is awaited before the idle wait, because an edit that ends can start a reload.
        // A fatal failure here returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(test::waitFor([this] { return !pos().orderEditsPending(); }));
        waitIdleTill();
    }

    // A saved takeaway order of 2 teas and 1 cake, loaded into the till.
    Order loadTakeaway()
    {
        const Order saved = saveTakeaway({lineOf(tea, 2), lineOf(cake, 1)});
        test::await(pos().openOrder(saved.id));
        waitIdleTill();
        return saved;
    }

    // What the cart shows as "name ×qty", in order.
    QStringList cartShown()
    {
        QStringList shown;
        for (const CartLine& line : pos().cart.value()) {
            // The quantity is a double, and QString::number prints a whole one without decimals,
            // so 2.0 reads "×2".
            shown << line.name + u" ×"_s + QString::number(line.qty);
        }
        return shown;
    }

    // The order must exist, since it is dereferenced without a check.
    QStringList storedShown(const QString& orderId)
    {
        QStringList shown;
        const std::optional<Order> stored = storedOrder(orderId);
        for (const OrderItem& item : stored->items) {
            shown << item.productName + u" ×"_s + QString::number(item.qty);
        }
        return shown;
    }

    // Deactivated customers are counted too, so a rise by one means a row was really added.
    int customerCount()
    {
        return rows(u"SELECT COUNT(*) AS n FROM customers"_s).value(0).value(u"n"_s).toInt();
    }

    // Filters by title as well as kind, so an error raised under another heading is not mistaken
    // for the one expected.
    QStringList errorsTitled(const QString& title) const
    {
        QStringList found;
        for (const Notification& n : notifications()) {
            if (n.kind == NotificationKind::error && n.title == title) {
                found << n.message;
            }
        }
        return found;
    }

    Product tea;
    Product cake;
};

TEST_F(PosCafeLinesTest, CustomerFromDetailsRefusesWhatCannotBeMatchedAndReusesAnActiveCustomer)
{
    const Customer known = addCustomer(u"Mona"_s, u"0100 555 1234"_s);
    const Customer gone = addCustomer(u"Old"_s, u"0111 222 3333"_s);
    // The row stays in the table with its phone, which lets a later case show that an inactive
    // customer is not matched.
    test::await(CustomerRepository().deactivate(gone.id));
    openCafePos();
    struct Case {
        const char* what;
        DeliveryDetails details;
        std::optional<QString> refusal; // the message, none when a customer is given
        std::optional<QString> sameAs; // the customer given back, none for a new one
    };
    // The two phone spellings, 0100 555 1234 and +20 100 555 1234, must lead to the same customer,
    // so matching cannot be by the typed text. The blank name is refused even though its phone
    // belongs to Mona.
    const QList<Case> cases{
        {"a four-digit phone", {u"Ali"_s, u"1234"_s, {}, {}}, u"Enter the customer's phone number."_s, {}},
        {"no phone", {u"Ali"_s, {}, {}, {}}, u"Enter the customer's phone number."_s, {}},
        {"a blank name", {u"  "_s, u"0100 555 1234"_s, {}, {}}, u"Enter the customer's name."_s, {}},
        {"the phone of an active customer, written otherwise", {u"Mona H."_s, u"+20 100 555 1234"_s, {}, {}},
            {}, known.id},
        {"the phone of a deactivated customer", {u"Omar"_s, u"0111 222 3333"_s, u" Canal Rd. "_s, {}}, {},
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = customerCount();
        std::optional<Customer> given;
        std::optional<QString> refused;
        // Awaiting the task rethrows its exception here. Another exception type than
        // ValidationException is not caught and fails the test.
        try {
            given = test::await(pos().customerFromDetails(c.details));
        } catch (const ValidationException& error) {
            refused = error.message();
        }
        EXPECT_EQ(refused, c.refusal);
        if (c.refusal) {
            // A refusal must come before any insert, so the count may not move.
            EXPECT_EQ(customerCount(), before);
            continue;
        }
        ASSERT_TRUE(given);
        if (c.sameAs) {
            EXPECT_EQ(given->id, *c.sameAs);
            EXPECT_EQ(given->name, u"Mona"_s) << "a found customer is used unchanged";
            EXPECT_EQ(customerCount(), before);
        } else {
            EXPECT_EQ(customerCount(), before + 1);
            const std::optional<Customer> stored = test::await(CustomerRepository().getById(given->id));
            ASSERT_TRUE(stored);
            // The name and phone are stored as typed, while the address loses its outer spaces: "
            // Canal Rd. " becomes "Canal Rd.".
            EXPECT_EQ(stored->name, *c.details.customerName);
            EXPECT_EQ(stored->phone, c.details.phone);
            EXPECT_EQ(stored->address, std::optional(u"Canal Rd."_s));
            EXPECT_TRUE(stored->isActive);
            EXPECT_EQ(stored->creditBalance, 0);
        }
    }
}

TEST_F(PosCafeLinesTest, SavingDetailsChoosesTheCustomerStoresANewAddressOnceAndFillsTheCartOrTheOrder)
{
    const Customer known = addCustomer(u"Mona"_s, u"0100 555 1234"_s);
    openCafePos();

    // No order: a new customer from the details, then the details are the cart's.
    const DeliveryDetails typed{u"Ali"_s, u"0122 333 4444"_s, u"Canal Rd. 9"_s, u"ring twice"_s};
    // With true and false the customer comes from the typed details. The calls further down pass
    // false and true: they keep the chosen customer and update that customer's address.
    EXPECT_TRUE(test::await(pos().saveDeliveryDetails(typed, true, false)));
    ASSERT_TRUE(pos().customer.value());
    EXPECT_EQ(pos().customer.value()->name, u"Ali"_s);
    EXPECT_EQ(pos().deliveryDetails.value(), typed);

    // A refusal keeps everything as it was and tells why under the café title.
    pos().resetSale();
    clearNotifications();
    // The refusal comes back as false and a message, unlike customerFromDetails, which throws for
    // a phone that is too short.
    EXPECT_FALSE(test::await(pos().saveDeliveryDetails({u"Sami"_s, u"12"_s, {}, {}}, true, false)));
    EXPECT_FALSE(pos().customer.value());
    EXPECT_TRUE(pos().deliveryDetails.value().isEmpty());
    EXPECT_EQ(errorsTitled(u"Café order"_s), QStringList{u"Enter the customer's phone number."_s});

    // A chosen customer's address: the same one typed again writes nothing; a new one is stored.
    pos().selectCustomer(known);
    // Counting audit entries shows whether a write happened at all. Comparing addresses could not,
    // because writing the same address again would look the same.
    const auto updates = [this, &known] {
        return rows(
            u"SELECT COUNT(*) AS n FROM audit_logs WHERE action = 'customer.update' AND entity_id = ?"_s,
            {known.id})
            .value(0)
            .value(u"n"_s)
            .toInt();
    };
    // The outer spaces do not make this a new address: trimmed, it equals the Nile St. 4 that the
    // customer already has, so the count stays at 0.
    EXPECT_TRUE(test::await(pos().saveDeliveryDetails({u"Mona"_s, {}, u" Nile St. 4 "_s, {}}, false, true)));
    EXPECT_EQ(updates(), 0);
    EXPECT_TRUE(test::await(pos().saveDeliveryDetails({u"Mona"_s, {}, u"Harbour Rd. 1"_s, {}}, false, true)));
    EXPECT_EQ(updates(), 1);
    EXPECT_EQ(
        test::await(CustomerRepository().getById(known.id))->address, std::optional(u"Harbour Rd. 1"_s));
    // The till's own copy of the customer must follow the write, or it would go on offering the
    // old address.
    EXPECT_EQ(pos().customer.value()->address, std::optional(u"Harbour Rd. 1"_s));

    // With a saved order the details go into it, blanks clearing what it held.
    pos().resetSale();
    const Order saved = loadTakeaway();
    EXPECT_TRUE(test::await(
        pos().saveDeliveryDetails({u"Ali"_s, u"0122 333 4444"_s, {}, u"no onions"_s}, true, false)));
    const std::optional<Order> stored = storedOrder(saved.id);
    EXPECT_EQ(stored->customerName, std::optional(u"Ali"_s));
    EXPECT_EQ(stored->customerPhone, std::optional(u"0122 333 4444"_s));
    EXPECT_EQ(stored->deliveryAddress, std::nullopt);
    EXPECT_EQ(stored->notes, std::optional(u"no onions"_s));
    // The customer chosen from the details is linked to the order as well, not just the typed name
    // and phone.
    EXPECT_EQ(stored->customerId, std::optional(pos().customer.value()->id));
    // The till's details must equal those built from the stored order, so opening it again would
    // show the same.
    EXPECT_EQ(pos().deliveryDetails.value(), DeliveryDetails::fromOrder(*stored));
}

TEST_F(PosCafeLinesTest, AttachingACustomerFillsOnlyWhatTheDetailsOrTheOrderLack)
{
    const Customer mona = addCustomer(u"Mona"_s, u"0100 555 1234"_s);
    const Customer noPhone = addCustomer(u"Sami"_s);
    const CafeTable t1 = addTable(u"T1"_s);
    openCafePos();

    // No order: the details take the customer's defaults; detaching leaves them.
    pos().deliveryDetails = DeliveryDetails{{}, u"0199 000 1111"_s, {}, u"fast"_s};
    // The phone and the note were already typed and stay. The name and address were empty, so they
    // come from Mona: her own phone, 0100 555 1234, does not replace 0199 000 1111.
    pos().selectCustomer(mona);
    EXPECT_EQ(pos().deliveryDetails.value(),
        (DeliveryDetails{u"Mona"_s, u"0199 000 1111"_s, u"Nile St. 4"_s, u"fast"_s}));
    pos().selectCustomer(std::nullopt);
    EXPECT_EQ(pos().deliveryDetails.value().customerName, std::optional(u"Mona"_s));
    EXPECT_FALSE(pos().customer.value());

    // A takeaway order with a phone keeps it and takes the empty name and address.
    pos().resetSale();
    // Created through the store directly, because the order needs a phone of its own that differs
    // from the customer's.
    const Order takeaway = test::await(orders.createOrder(currentActor(),
        OrderDraft{.orderType = u"takeaway"_s, .customerPhone = u"0199 000 1111"_s}, {lineOf(tea, 1)}));
    test::await(pos().openOrder(takeaway.id));
    pos().selectCustomer(mona);
    // Selecting a customer returns before the order is written, so reading the store without this
    // wait could still find the old row.
    settleEdits();
    std::optional<Order> stored = storedOrder(takeaway.id);
    EXPECT_EQ(stored->customerId, std::optional(mona.id));
    EXPECT_EQ(stored->customerPhone, std::optional(u"0199 000 1111"_s));
    EXPECT_EQ(stored->customerName, std::optional(u"Mona"_s));
    EXPECT_EQ(stored->deliveryAddress, std::optional(u"Nile St. 4"_s));
    // Detaching clears only the customer of the order.
    pos().selectCustomer(std::nullopt);
    settleEdits();
    stored = storedOrder(takeaway.id);
    EXPECT_EQ(stored->customerId, std::nullopt);
    EXPECT_EQ(stored->customerName, std::optional(u"Mona"_s));

    // A dine-in order gets the customer's id only.
    tableToPick = t1.id;
    pos().resetSale();
    // Set before saving, so that the cart is saved as a table order, with T1 as the table to pick.
    pos().orderType = u"dine_in"_s;
    pos().addProductQty1(cake);
    test::await(pos().saveOrder());
    waitIdleTill();
    ASSERT_TRUE(pos().currentOrder.value());
    const QString tableOrder = pos().currentOrder.value()->id;
    pos().selectCustomer(mona);
    settleEdits();
    stored = storedOrder(tableOrder);
    EXPECT_EQ(stored->customerId, std::optional(mona.id));
    // Mona has both a name and a phone, so their absence here shows that a table order takes no
    // contact details from its customer.
    EXPECT_EQ(stored->customerName, std::nullopt);
    EXPECT_EQ(stored->customerPhone, std::nullopt);

    // A delivery order without phone (made so on another device) and a customer without one:
    // refused, the order reloaded, the customer chosen all the same.
    pos().resetSale();
    const Order delivery = saveTakeaway({lineOf(tea, 1)});
    test::await(pos().openOrder(delivery.id));
    waitIdleTill();
    // Written straight to the table to go round the store, which refuses a delivery order without
    // a phone. The till is not told, so it still holds the takeaway copy until the refused edit
    // makes it reload.
    test::await(DatabaseService::instance().run([id = delivery.id](Connection& c) {
        c.update(u"orders"_s,
            {{u"order_type"_s, u"delivery"_s}, {u"customer_phone"_s, QVariant()},
                {u"phone_key"_s, QVariant()}},
            u"id = ?"_s, {id});
    }));
    clearNotifications();
    pos().selectCustomer(noPhone);
    settleEdits();
    EXPECT_EQ(
        errorsTitled(u"Café order"_s), QStringList{u"A delivery order needs the customer's phone number."_s});
    // The till and the store differ on purpose here: the customer stays chosen in the till, while
    // the stored order has none.
    EXPECT_EQ(pos().customer.value()->id, noPhone.id);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->orderType, u"delivery"_s) << "reloaded from the store";
    EXPECT_EQ(storedOrder(delivery.id)->customerId, std::nullopt);
}

TEST_F(PosCafeLinesTest, LineControlsOnASavedOrderWriteTheOrderAndTheCartShowsWhatItHolds)
{
    openCafePos();
    struct Case {
        const char* what;
        std::function<void(PosController&)> tap; // on the cart's first line (2 teas)
        QStringList stored;
    };
    // Minus twice takes the 2 teas to 1 and then to 0, and a line at 0 leaves the order. A
    // position outside the cart is ignored without an exception or a change.
    const QList<Case> cases{
        {"plus", [](PosController& till) { till.incrementLine(0); }, {u"Tea ×3"_s, u"Cake ×1"_s}},
        {"minus", [](PosController& till) { till.decrementLine(0); }, {u"Tea ×1"_s, u"Cake ×1"_s}},
        {"minus twice",
            [](PosController& till) {
                till.decrementLine(0);
                till.decrementLine(0);
            },
            {u"Cake ×1"_s}},
        {"remove", [](PosController& till) { till.removeLine(0); }, {u"Cake ×1"_s}},
        {"a line outside the cart", [](PosController& till) { till.incrementLine(5); },
            {u"Tea ×2"_s, u"Cake ×1"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        const Order saved = loadTakeaway();
        c.tap(pos());
        settleEdits();
        EXPECT_EQ(storedShown(saved.id), c.stored);
        EXPECT_EQ(cartShown(), c.stored);
        const std::optional<Order> stored = storedOrder(saved.id);
        // A cart line carries the id of its order line, which is how later edits find the right
        // row. The loop relies on the cart having as many lines as the order, in the same order.
        for (qsizetype i = 0; i < stored->items.size(); ++i) {
            EXPECT_EQ(pos().cart.value().at(i).orderItemId, std::optional(stored->items.at(i).id));
        }
        // Checked after each case, so raising, lowering or removing a line of an open order must
        // all leave the 20 in stock.
        EXPECT_DOUBLE_EQ(stockOf(tea.id), 20) << "an order moves no stock";
    }
}

// Each tap has to add to the result of the one before it and not to the quantity on screen. The
// cart shows 2 during all three, so counting from there would end at 3, while 2 + 1 + 1 + 1 gives
// 5.
TEST_F(PosCafeLinesTest, ThreeQuickTapsOnPlusWhileTheDatabaseIsBusyAddThree)
{
    openCafePos();
    const Order saved = loadTakeaway();
    QList<double> shownQty;
    // The notifier has to stay in scope, since destroying it ends the subscription. An empty cart
    // is skipped because first() needs an element.
    const QPropertyNotifier watch = pos().cart.addNotifier([this, &shownQty] {
        if (!pos().cart.value().isEmpty()) {
            shownQty << pos().cart.value().first().qty;
        }
    });
    // Holds the database back until open() is called, so all three taps are made before any of
    // them can be stored.
    test::DatabaseGate gate;
    pos().incrementLine(0);
    pos().incrementLine(0);
    pos().incrementLine(0);
    EXPECT_EQ(cartShown().first(), u"Tea ×2"_s) << "nothing is shown before the store has it";
    gate.open();
    settleEdits();
    EXPECT_EQ(storedShown(saved.id).first(), u"Tea ×5"_s);
    EXPECT_EQ(cartShown().first(), u"Tea ×5"_s);
    // How many steps in between are shown is left open, but no reload may show less than the
    // starting 2 or more than the final 5.
    for (const double qty : shownQty) {
        EXPECT_GE(qty, 2);
        EXPECT_LE(qty, 5);
    }
}

TEST_F(PosCafeLinesTest, TheLineEditorWritesTheOrderLineAndARefusalReloadsTheOrder)
{
    openCafePos();
    const Order saved = loadTakeaway();

    // After the line's position come the discount, note, unit price and quantity, so this asks for
    // 3 teas at 350 with 50 off. The note is trimmed before it is stored.
    pos().updateLine(0, 50, u"  no sugar  "_s, 350, 3);
    settleEdits();
    OrderItem first = storedOrder(saved.id)->items.first();
    EXPECT_DOUBLE_EQ(first.qty, 3);
    EXPECT_EQ(first.unitPrice, 350);
    EXPECT_EQ(first.discountAmount, 50);
    EXPECT_EQ(first.notes, std::optional(u"no sugar"_s));
    EXPECT_EQ(pos().cart.value().first().notes, std::optional(u"no sugar"_s));

    // A cleared note removes the line's note.
    pos().updateLine(0, 0, u""_s, 350, 3);
    settleEdits();
    first = storedOrder(saved.id)->items.first();
    EXPECT_EQ(first.notes, std::nullopt);
    EXPECT_EQ(pos().cart.value().first().notes, std::nullopt);

    // The rules of a line are checked before anything is written.
    EXPECT_THROW(pos().updateLine(0, 5000, std::nullopt, 350, 1), ValidationException);
    // The discount of 5000 exceeds the line's 1 × 350, and the exception comes from the call
    // itself, so no edit may have been queued.
    EXPECT_FALSE(pos().orderEditsPending());

    // The line was removed on a phone before the cart heard of it: the store refuses, the order
    // is shown as stored.
    test::await(orders.removeItem(saved.id, first.id, currentActor()));
    clearNotifications();
    // The cart still lists the tea at position 0, so the edit is accepted and queued with the id
    // of a line that no longer exists.
    pos().updateLine(0, 0, std::nullopt, 350, 4);
    settleEdits();
    EXPECT_EQ(errorsTitled(u"Café order"_s).size(), 1);
    // The reload drops the tea from the cart, so the cashier sees the cake that is left and not
    // the edit that failed.
    EXPECT_EQ(cartShown(), QStringList{u"Cake ×1"_s});
    EXPECT_EQ(storedShown(saved.id), QStringList{u"Cake ×1"_s});
}

} // namespace
} // namespace zavod

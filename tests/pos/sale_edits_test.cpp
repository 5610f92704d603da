/*
 * Runs the till's controller against a real database through holding, resuming and discarding
 * orders, picking a customer, and editing line and sale discounts. Holding moves the cart,
 * customer and discount into a stored row; resuming brings them back and deletes the row. The till
 * keeps its own copy of the held list, refreshed by data events, so tests call settle() before
 * reading it and go to the repository when they need the stored truth. Held-order failures surface
 * as notifications, while line and discount edits throw, and in both cases the sale must stay as
 * it was.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/notification_sink.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "pos/held_order_repository.h"
#include "pos_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds the customers, filled carts and raw held rows these tests start from. Amounts are in minor
// units.
class SaleEditsTest : public test::PosTest {
protected:
    Customer addCustomer(const QString& name, const QString& phone = QString())
    {
        Customer customer;
        customer.id = newId();
        customer.name = name;
        if (!phone.isEmpty()) {
            customer.phone = phone;
        }
        return test::await(CustomerRepository().create(customer));
    }

    // A two-line cart with a customer and a sale discount.
    void fillSale(const Customer& buyer)
    {
        // Tea is added twice and merges into one line, so the cart has two lines worth 2 × 150 +
        // 400 = 700, and 650 is due after the discount of 50.
        const Product tea = addProduct(u"Tea"_s, 150);
        const Product cake = addProduct(u"Cake"_s, 400);
        pos().addProductQty1(tea);
        pos().addProductQty1(tea);
        pos().addProductQty1(cake);
        pos().selectCustomer(buyer);
        pos().saleDiscount = 50;
    }

    // Reads the table itself, so it shows what is stored even when the till's copy is stale.
    QList<HeldOrder> storedHeld() { return test::await(HeldOrderRepository().list()); }

    // Removes the customer row behind the till's back, as an old backup without it would.
    void dropCustomerRow(const QString& id)
    {
        test::await(DatabaseService::instance().run([id](Connection& c) {
            c.execute(u"PRAGMA foreign_keys = OFF"_s);
            c.remove(u"customers"_s, u"id = ?"_s, {id});
            c.execute(u"PRAGMA foreign_keys = ON"_s);
        }));
    }

    // Stores the cart text exactly as given, going round holdOrder(), so that a test can plant
    // forms the till would not write itself.
    HeldOrder storeRawHeld(const QString& label, const QString& cartJson)
    {
        HeldOrder order;
        order.label = label;
        order.userId = owner().id;
        order.cartJson = cartJson;
        return test::await(HeldOrderRepository().hold(order));
    }

    std::pair<QString, QString> lastShown() const
    {
        const Notification n = lastNotification();
        return {n.title, n.message};
    }
};

TEST_F(SaleEditsTest, HoldingEmptiesTheSaleAndResumingGivesBackLinesCustomerAndDiscount)
{
    openPos();
    const Customer mona = addCustomer(u"Mona"_s);
    fillSale(mona);
    // Copied before the hold, which empties the cart; both the stored row and the resumed cart are
    // compared with it.
    const QList<CartLine> lines = pos().cart.value();
    ASSERT_EQ(lines.size(), 2);

    test::await(pos().holdOrder(u"  Table by the door "_s));
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_EQ(pos().saleDiscount.value(), 0);
    EXPECT_FALSE(pos().customer.value());
    EXPECT_EQ(lastShown(), std::pair(u"Hold"_s, u"Order \"Table by the door\" held"_s));
    // The held list follows the data event, so pending work has to finish before the new order
    // shows up in it.
    settle();
    ASSERT_EQ(pos().heldOrders.value().size(), 1);
    const HeldOrder held = pos().heldOrders.value().front();
    EXPECT_EQ(held.label, u"Table by the door"_s);
    EXPECT_EQ(held.customerId, mona.id);
    EXPECT_EQ(held.userId, owner().id);
    EXPECT_EQ(held.cartLines(), lines);
    EXPECT_EQ(auditRows(u"held_order.create"_s).size(), 1);

    test::await(pos().resumeHeldOrder(held));
    EXPECT_EQ(pos().cart.value(), lines);
    ASSERT_TRUE(pos().customer.value());
    EXPECT_EQ(pos().customer.value()->id, mona.id);
    EXPECT_EQ(pos().saleDiscount.value(), 50);
    // 300 for the teas + 400 for the cake − 50 = 650, so the restored discount counts in the
    // totals again and is not merely shown.
    EXPECT_EQ(pos().totals().amountDue, 2 * 150 + 400 - 50);
    EXPECT_EQ(lastShown(), std::pair(u"Resume"_s, u"Order \"Table by the door\" resumed"_s));
    EXPECT_TRUE(storedHeld().isEmpty());
    EXPECT_EQ(auditRows(u"held_order.delete"_s).size(), 1);
    QStringList actions;
    for (const DataChangeEvent& event : eventsOf(DataDomain::heldOrders)) {
        actions << event.action;
    }
    // The row is deleted before the resume is announced, so a listener that reloads on the last
    // event no longer finds the order.
    EXPECT_EQ(actions, (QStringList{u"held_order.create"_s, u"held_order.delete"_s, u"held_order.resume"_s}));
    settle();
    EXPECT_TRUE(pos().heldOrders.value().isEmpty());
}

TEST_F(SaleEditsTest, ResumingIntoACartWithLinesOnlyInforms)
{
    openPos();
    fillSale(addCustomer(u"Mona"_s));
    test::await(pos().holdOrder(u"First"_s));
    // One line in the new sale is enough to stop the resume. Nothing is merged or replaced, and
    // the held row stays for later.
    const Product milk = addProduct(u"Milk"_s, 90);
    pos().addProductQty1(milk);
    settle();
    const HeldOrder held = pos().heldOrders.value().front();

    test::await(pos().resumeHeldOrder(held));
    EXPECT_EQ(lastShown(),
        std::pair(u"Resume"_s, u"Finish or clear the current sale before resuming a held order"_s));
    EXPECT_EQ(cartNames(), QStringList{u"Milk x1"_s});
    EXPECT_EQ(storedHeld().size(), 1);
}

TEST_F(SaleEditsTest, AHeldCartWhoseCustomerIsGoneResumesWithoutOne)
{
    openPos();
    const Customer mona = addCustomer(u"Mona"_s);
    fillSale(mona);
    const QList<CartLine> lines = pos().cart.value();
    test::await(pos().holdOrder(u"Mona's"_s));
    settle();
    // The held order still carries the customer's id, but no row answers to it any more. The lines
    // matter more than the link, so the resume goes ahead without a customer instead of failing.
    dropCustomerRow(mona.id);

    test::await(pos().resumeHeldOrder(pos().heldOrders.value().front()));
    EXPECT_EQ(pos().cart.value(), lines);
    EXPECT_FALSE(pos().customer.value());
}

TEST_F(SaleEditsTest, AGoneRowIsReportedAndTheListReloaded)
{
    openPos();
    fillSale(addCustomer(u"Mona"_s));
    test::await(pos().holdOrder(u"Gone soon"_s));
    settle();
    const HeldOrder held = pos().heldOrders.value().front();
    // Removing through the repository leaves the till's list as it was, which is the state after
    // another till has taken the order.
    test::await(HeldOrderRepository().remove(held.id));
    ASSERT_EQ(pos().heldOrders.value().size(), 1) << "the copy still shows the order";

    clearNotifications();
    test::await(pos().resumeHeldOrder(held));
    // Failures are titled "Resume order", whereas success and the advice to finish the current
    // sale are titled "Resume".
    EXPECT_EQ(lastShown(), std::pair(u"Resume order"_s, u"Held order "_s + held.id + u" not found"_s));
    EXPECT_TRUE(pos().heldOrders.value().isEmpty()) << "reloaded without waiting for the event";
    EXPECT_TRUE(pos().cart.value().isEmpty());
    // The busy flag has to be released on the failure path too, or the till would go on looking
    // busy.
    EXPECT_FALSE(pos().checkoutBusy.value());

    // The same stale copy is used again, now for discarding: a missing row is reported there as
    // well, not passed over as already done.
    test::await(pos().discardHeldOrder(held));
    EXPECT_EQ(lastShown(), std::pair(u"Discard order"_s, u"Held order "_s + held.id + u" not found"_s));
}

// Carts held before the discount was kept with them are a plain array of lines: they come back
// with none, whatever the till showed before.
TEST_F(SaleEditsTest, ACartHeldInThePlainFormResumesWithoutADiscount)
{
    openPos();
    const Product tea = addProduct(u"Tea"_s, 150);
    pos().addProductQty1(tea);
    const QList<CartLine> lines = pos().cart.value();
    // The cart must be empty for the resume, since one with lines would only bring up the advice
    // to finish it.
    pos().cart = QList<CartLine>();
    const HeldOrder old = storeRawHeld(u"Before"_s, HeldOrder::cartLinesToJson(lines));
    // A leftover discount that the resume has to overwrite with 0; without it the last check would
    // pass even if the discount were never touched.
    pos().saleDiscount = 70;
    test::await(pos().resumeHeldOrder(old));
    EXPECT_EQ(pos().cart.value(), lines);
    EXPECT_EQ(pos().saleDiscount.value(), 0);
}

TEST_F(SaleEditsTest, UnreadableLinesAreAnUnexpectedErrorAndKeepTheRow)
{
    openPos();
    // In order: text that is no JSON, an object without lines, a line without a product, an array
    // item that is no object, a negative discount, and a discount given as text. The last two have
    // a valid empty list of lines, so the discount alone makes them unreadable.
    const QStringList broken{u"{not json"_s, u"{\"product_id\":\"p\"}"_s, u"[{\"name\":\"no product\"}]"_s,
        u"[1]"_s, u"{\"lines\":[],\"sale_discount\":-5}"_s, u"{\"lines\":[],\"sale_discount\":\"5\"}"_s};
    for (const QString& cartJson : broken) {
        const HeldOrder stored = storeRawHeld(u"Broken"_s, cartJson);
        clearNotifications();
        test::await(pos().resumeHeldOrder(stored));
        EXPECT_EQ(lastShown(), std::pair(u"Resume order"_s, u"Unexpected error"_s)) << cartJson.toStdString();
        EXPECT_TRUE(pos().cart.value().isEmpty());
        const QList<HeldOrder> kept = storedHeld();
        // Rows from earlier rounds stay in the table, so the row is looked up by its id, not by a
        // count.
        EXPECT_TRUE(std::any_of(kept.cbegin(), kept.cend(), [&](const HeldOrder& o) {
            return o.id == stored.id;
        })) << cartJson.toStdString();
    }
}

TEST_F(SaleEditsTest, HoldRefusalsKeepTheCart)
{
    openPos();
    const Product tea = addProduct(u"Tea"_s, 150);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString label;
        std::pair<QString, QString> shown;
    };
    // The cases share one till and build on each other: the tea added for the blank label is still
    // in the cart for the signed-out case. Signing out comes last because nothing after it could
    // hold an order.
    const QList<Case> cases{
        {"empty cart", [] {}, u"Any"_s, {u"Hold"_s, u"Cart is empty"_s}},
        {"blank label", [&] { pos().addProductQty1(tea); }, u"   "_s,
            {u"Hold order"_s, u"Enter a name for the held order"_s}},
        {"signed out", [&] { test::await(session().logout()); }, u"Later"_s,
            {u"Hold order"_s, PermissionDeniedException(u"holdOrder"_s).message()}},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Taken after prepare(), so it includes the line that the case itself has just added.
        const QList<CartLine> before = pos().cart.value();
        clearNotifications();
        test::await(pos().holdOrder(c.label));
        EXPECT_EQ(lastShown(), c.shown) << c.name;
        EXPECT_EQ(pos().cart.value(), before) << c.name;
        EXPECT_TRUE(storedHeld().isEmpty()) << c.name;
    }
}

TEST_F(SaleEditsTest, DiscardRemovesTheRowWithoutASuccessMessage)
{
    openPos();
    fillSale(addCustomer(u"Mona"_s));
    test::await(pos().holdOrder(u"Drop me"_s));
    settle();
    // Clears the message left by the hold, so that an empty list proves the discard itself said
    // nothing.
    clearNotifications();
    test::await(pos().discardHeldOrder(pos().heldOrders.value().front()));
    EXPECT_TRUE(notifications().isEmpty());
    settle();
    EXPECT_TRUE(pos().heldOrders.value().isEmpty());
    EXPECT_EQ(auditRows(u"held_order.delete"_s).size(), 1);
}

TEST_F(SaleEditsTest, CustomerSearchListsTwentyByNameAndMatchesTheStartOfNameOrPhone)
{
    // Two digits with a leading zero make the order by name the same as the order by number, so
    // the first twenty run from Client 00 to Client 19.
    for (int i = 0; i < 24; ++i) {
        addCustomer(u"Client %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    const Customer mona = addCustomer(u"Mona Haddad"_s, u"0791234567"_s);
    const Customer gone = addCustomer(u"Monir"_s);
    // Monir also starts with "mon", so the search below would list him if inactive customers were
    // not left out.
    test::await(CustomerRepository().deactivate(gone.id));
    openPos();

    auto names = [this](const QString& text) {
        QStringList out;
        for (const Customer& c : test::await(pos().searchCustomers(text))) {
            out << c.name;
        }
        return out;
    };
    // Blank text counts as no filter, and the list stops at twenty although 25 active customers
    // exist.
    const QStringList first = names(u"  "_s);
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first.front(), u"Client 00"_s);
    EXPECT_EQ(first.back(), u"Client 19"_s);
    // The text is trimmed and matched without regard to case, at the start of the whole name or
    // phone. "Haddad" and "1234" occur later in Mona's name and number and therefore find nothing.
    const QList<std::pair<QString, QStringList>> cases{
        {u" mon "_s, {u"Mona Haddad"_s}},
        {u"0791"_s, {u"Mona Haddad"_s}},
        {u"Haddad"_s, {}},
        {u"1234"_s, {}},
        {u"Client 2"_s, {u"Client 20"_s, u"Client 21"_s, u"Client 22"_s, u"Client 23"_s}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(names(text), expected) << text.toStdString();
    }

    pos().selectCustomer(mona);
    ASSERT_TRUE(pos().customer.value());
    pos().selectCustomer(std::nullopt);
    EXPECT_FALSE(pos().customer.value());
}

TEST_F(SaleEditsTest, LineEditsFollowTheLineRulesAndLeaveARefusedCartAlone)
{
    openPos();
    const Product tea = addProduct(u"Tea"_s, 250);
    pos().addProduct(tea, 3, std::nullopt, {LineAddon{std::nullopt, u"Extras"_s, u"Lemon"_s, 50}});
    const CartLine start = pos().cart.value().front();
    struct Case {
        qint64 discount;
        qint64 price;
        double qty;
        QString refusal; // empty: accepted
    };
    // The subtotal includes the add-on: (250 + 50) × 3 = 900. A discount of 900 is therefore still
    // allowed and 901 is not. The last row shows that a fractional quantity is fine.
    const QList<Case> cases{
        {900, 250, 3, {}},
        {901, 250, 3, u"Line discount cannot exceed the line subtotal"_s},
        {0, 250, 0, u"Quantity must be greater than zero"_s},
        {0, -1, 1, u"Price cannot be negative"_s},
        {-1, 250, 1, u"Discount cannot be negative"_s},
        {0, 300, 0.5, {}},
    };
    for (const Case& c : cases) {
        // Puts the original line back, so an accepted edit does not change the limits for the next
        // case.
        pos().cart = QList<CartLine>{start};
        try {
            pos().updateLine(0, c.discount, std::nullopt, c.price, c.qty);
            EXPECT_TRUE(c.refusal.isEmpty()) << c.discount << " " << c.price << " " << c.qty;
            const CartLine& edited = pos().cart.value().front();
            EXPECT_EQ(edited.discountAmount, c.discount);
            EXPECT_EQ(edited.unitPrice, c.price);
            EXPECT_DOUBLE_EQ(edited.qty, c.qty);
            EXPECT_EQ(edited.addons, start.addons) << "the add-ons never change";
        } catch (const ValidationException& refused) {
            // An unexpected refusal fails here as well, because its message cannot equal the empty
            // text of an accepted case.
            EXPECT_EQ(refused.message(), c.refusal);
            EXPECT_EQ(pos().cart.value().front(), start);
        }
    }
    pos().cart = QList<CartLine>{start};
    pos().updateLine(5, 0, std::nullopt, 1, 1);
    EXPECT_EQ(pos().cart.value().front(), start) << "an index outside the cart does nothing";
}

TEST_F(SaleEditsTest, SaleDiscountsAreAmountsOfTheCartAfterLineDiscounts)
{
    openPos();
    const Product basket = addProduct(u"Basket"_s, 10995);
    pos().addProductQty1(basket);
    pos().updateLine(0, 1000, std::nullopt, 10995, 1); // 99.95 after the line discount
    struct Case {
        SaleDiscountMode mode;
        double value;
        std::optional<qint64> stored; // none: refused with `refusal`
        QString refusal;
    };
    // The base is 10995 − 1000 = 9995. Ten percent of it is 999.5, which is stored as 1000, and
    // 100 percent gives the full 9995. As an amount, 9995 just fits and 9996 is one too many.
    const QList<Case> cases{
        {SaleDiscountMode::percent, 10, 1000, {}},
        {SaleDiscountMode::percent, 100, 9995, {}},
        {SaleDiscountMode::percent, 100.5, std::nullopt, u"Discount percent cannot exceed 100"_s},
        {SaleDiscountMode::amount, 9995, 9995, {}},
        {SaleDiscountMode::amount, 9996, std::nullopt, u"Discount cannot exceed the subtotal"_s},
        {SaleDiscountMode::amount, -1, std::nullopt, u"Discount cannot be negative"_s},
    };
    for (const Case& c : cases) {
        // An odd starting value that no accepted case produces, so finding 7 afterwards shows that
        // the refusal wrote nothing.
        pos().saleDiscount = 7;
        try {
            pos().applySaleDiscount(c.mode, c.value);
            ASSERT_TRUE(c.stored) << c.value;
            EXPECT_EQ(pos().saleDiscount.value(), *c.stored) << c.value;
        } catch (const ValidationException& refused) {
            EXPECT_FALSE(c.stored) << c.value;
            EXPECT_EQ(refused.message(), c.refusal);
            EXPECT_EQ(pos().saleDiscount.value(), 7);
        }
    }

    // A percentage keeps its amount when the cart grows.
    pos().applySaleDiscount(SaleDiscountMode::percent, 10);
    // The cart is now worth 9995 + 10995 = 20990, and ten percent of that would be 2099. The
    // discount stays at 1000 because the amount was stored, not the rate.
    pos().addProductQty1(basket);
    EXPECT_EQ(pos().saleDiscount.value(), 1000);

    test::await(session().logout());
    // An amount of 1 would be valid for this cart, so the exception can come only from the missing
    // sign-in.
    EXPECT_THROW(pos().applySaleDiscount(SaleDiscountMode::amount, 1), PermissionDeniedException);
    EXPECT_EQ(pos().saleDiscount.value(), 1000);
}

} // namespace
} // namespace zavod

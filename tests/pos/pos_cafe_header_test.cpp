/*
 * Drives the till's controller through order type changes, waiter and guest writes, and
 * cancelling, then compares what it shows with the row read back from the orders table. A saved
 * order is first written through the order store and then opened in the till by its id, so both
 * sides start from the same record. Actions are awaited, and where a reload may follow, the till
 * is left to go idle before anything is read. Notifications are cleared after the arranging steps,
 * so that the messages compared come from the action under test.
 */
#include "cafe/waiter_repository.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/notification_sink.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The header's actions on the till over a real database: the type tiles, the waiter, the guests
// and cancelling the saved order.
class PosCafeHeaderTest : public test::CafePosTest {
protected:
    // The base set-up runs first because addProduct relies on what it prepares. The tea is the
    // single product these tests sell.
    void SetUp() override
    {
        CafePosTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
    }

    // The till with a saved order of the type loaded into the cart.
    Order loadSaved(const QString& type, std::optional<QString> phone = std::nullopt)
    {
        // Without a phone the draft leaves that field empty. The store refuses a delivery order
        // that has none, so callers loading a delivery order pass one.
        OrderDraft draft{.orderType = type};
        draft.customerPhone = std::move(phone);
        // The returned copy dates from creation, so its orderType stays the type before the action
        // and can be compared with the stored one later.
        const Order saved = test::await(orders.createOrder(currentActor(), draft, {lineOf(tea, 1)}));
        test::await(pos().openOrder(saved.id));
        return saved;
    }

    // Each call opens a new table, T1, then T2 and so on, so a case never meets the order an
    // earlier case left open on its table.
    Order loadTableOrder()
    {
        const CafeTable table = addTable(u"T"_s + QString::number(++m_tables));
        const Order opened = test::await(orders.openTableOrder(currentActor(), table.id, {lineOf(tea, 1)}));
        test::await(pos().openOrder(opened.id));
        return opened;
    }

    // The details dialog as a cashier who types a phone and saves: the phone goes into the order.
    void detailsDialogSavesPhone(const QString& phone)
    {
        // The phone is captured by value because the till keeps this callback after the helper has
        // returned. The test must have a saved order loaded when the callback runs, since its id
        // is read without a check.
        pos().setShowDeliveryDetails([this, phone](
                                         PosController& till, bool requirePhone) -> QCoro::Task<bool> {
            detailsShown.append(requirePhone);
            const QString orderId = till.currentOrder.value()->id;
            OrderDetailsChange change;
            change.customerPhone = phone;
            // The write goes through the till's own order action, and its result becomes the
            // dialog's answer: true tells the till that the details were saved and the type change
            // may go on.
            co_return co_await till.applyOrderAction(
                [this, orderId, change] { return orders.updateDetails(orderId, currentActor(), change); });
        });
    }

    // An unknown id gives an empty map, whose values read as 0, an empty string or null, so a
    // missing order fails the comparisons instead of crashing.
    QVariantMap orderRow(const QString& id)
    {
        return rows(
            u"SELECT order_type, status, waiter_id, guests, cancel_reason, revision FROM orders WHERE id = ?"_s,
            {id})
            .value(0);
    }

    Product tea;

private:
    // GoogleTest builds a new fixture object for each test, so the numbering starts again at T1
    // every time.
    int m_tables = 0;
};

TEST_F(PosCafeHeaderTest, ATypeTileChangesTheCartOrTheSavedOrderWhereTheRulesAllowIt)
{
    openCafePos();
    const QString locked
        = u"A table order keeps its type. Takeaway and delivery orders can switch between each other."_s;
    struct Case {
        const char* what;
        // Kept as a function so that the order is created inside the loop, after the reset, and
        // not while the table of cases is being built.
        std::function<std::optional<Order>()> arrange; // the saved order loaded, if any
        QString picked;
        QString cartType; // the till's type afterwards
        QString storedType; // the saved order's type afterwards; empty without one
        QStringList infos;
        // One entry for each time the dialog was opened, holding its requirePhone flag: {true}
        // means asked once with the phone required, an empty list means not asked.
        QList<bool> detailsAsked;
    };
    const QList<Case> cases{
        {"a cart without order takes any type", [] { return std::nullopt; }, u"delivery"_s, u"delivery"_s, {},
            {}, {}},
        {"a cart without order may become dine-in", [] { return std::nullopt; }, u"dine_in"_s, u"dine_in"_s,
            {}, {}, {}},
        {"a saved delivery order switches to takeaway",
            [&] { return loadSaved(u"delivery"_s, u"0100 555 1234"_s); }, u"takeaway"_s, u"takeaway"_s,
            u"takeaway"_s, {}, {}},
        {"a saved takeaway order with a phone switches to delivery without asking",
            [&] { return loadSaved(u"takeaway"_s, u"0100 555 1234"_s); }, u"delivery"_s, u"delivery"_s,
            u"delivery"_s, {}, {}},
        {"a saved takeaway order without a phone keeps its type when the details are not saved",
            [&] { return loadSaved(u"takeaway"_s); }, u"delivery"_s, u"takeaway"_s, u"takeaway"_s, {},
            {true}},
        {"a saved order does not become dine-in", [&] { return loadSaved(u"takeaway"_s); }, u"dine_in"_s,
            u"takeaway"_s, u"takeaway"_s, {locked}, {}},
        {"a table order keeps its type", [&] { return loadTableOrder(); }, u"takeaway"_s, u"dine_in"_s,
            u"dine_in"_s, {locked}, {}},
        {"a table order is not asked for delivery details", [&] { return loadTableOrder(); }, u"delivery"_s,
            u"dine_in"_s, u"dine_in"_s, {locked}, {}},
        {"the current type again does nothing", [&] { return loadSaved(u"takeaway"_s); }, u"takeaway"_s,
            u"takeaway"_s, u"takeaway"_s, {}, {}},
        {"an unknown type does nothing", [] { return std::nullopt; }, u"pickup"_s, u"takeaway"_s, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the till back on its default type and drops the previous case's order. The unknown
        // type case depends on this: it picks "pickup" and expects the takeaway that the reset
        // left.
        pos().resetSale();
        // With nothing to save, the fixture's dialog ends without a phone, which is what keeps the
        // takeaway order without a phone on its type.
        detailsToSave.reset();
        // Emptied to a list without storage: Qt compares an empty list that kept its storage with
        // an expected empty one through memcmp on a null pointer.
        detailsShown = {};
        const std::optional<Order> saved = c.arrange();
        // Read after arranging, since creating and loading the order must not count as a change
        // made by the pick. The 0 for a case without an order is not used.
        const int revision = saved ? orderRow(saved->id).value(u"revision"_s).toInt() : 0;
        clearNotifications();
        test::await(pos().pickOrderType(c.picked));
        waitIdleTill();
        EXPECT_EQ(pos().orderType.value(), c.cartType);
        EXPECT_EQ(messagesOf(NotificationKind::info), c.infos);
        EXPECT_TRUE(messagesOf(NotificationKind::error).isEmpty());
        EXPECT_EQ(detailsShown, c.detailsAsked);
        if (saved) {
            const QVariantMap row = orderRow(saved->id);
            EXPECT_EQ(row.value(u"order_type"_s).toString(), c.storedType);
            // A refused or empty change writes nothing.
            EXPECT_EQ(row.value(u"revision"_s).toInt() != revision, c.storedType != saved->orderType);
        } else {
            // A type the cashier picked stays until the sale is reset.
            EXPECT_EQ(pos().orderTypeChosen(), c.cartType != pos().defaultOrderType());
        }
    }
}

// The counterpart of the case where the dialog saves nothing. The dialog runs inside the pick, so
// by the time the type is written the order already holds the phone that delivery needs.
TEST_F(PosCafeHeaderTest, ASavedTakeawayOrderBecomesDeliveryOnceTheDetailsGiveItAPhone)
{
    openCafePos();
    const Order saved = loadSaved(u"takeaway"_s);
    detailsDialogSavesPhone(u"0100 555 1234"_s);
    test::await(pos().pickOrderType(u"delivery"_s));
    waitIdleTill();
    EXPECT_EQ(detailsShown, QList<bool>{true});
    EXPECT_EQ(orderRow(saved.id).value(u"order_type"_s), u"delivery"_s);
    // A fatal check, because the next line dereferences the order.
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->orderType, u"delivery"_s);
    EXPECT_EQ(pos().orderType.value(), u"delivery"_s);
    EXPECT_EQ(pos().deliveryDetails.value().phone, u"0100 555 1234"_s);
}

// The type asked for is chosen to differ from the current one, takeaway if the till stands on
// delivery and delivery otherwise, so an accepted change could not go unnoticed.
TEST_F(PosCafeHeaderTest, RetailModeLeavesTheTypeAlone)
{
    setSetting(u"business_mode"_s, u"retail"_s);
    openPos();
    settle();
    const QString before = pos().orderType.value();
    test::await(pos().checkTypeChange(before == u"delivery"_s ? u"takeaway"_s : u"delivery"_s));
    EXPECT_EQ(pos().orderType.value(), before);
}

TEST_F(PosCafeHeaderTest, TheWaiterAndTheGuestsGoToTheSavedOrderOnly)
{
    openCafePos();
    Waiter sami;
    sami.username = u"sami"_s;
    sami.fullName = u"Sami Adel"_s;
    sami = test::await(WaiterRepository().create(sami, u"secret"_s));

    // Without a saved order there is nothing to write to.
    pos().addProductQty1(tea);
    // Both calls get valid values, a stored waiter and 3 guests, so nothing but the lack of a
    // saved order can keep them from writing.
    test::await(pos().setOrderWaiter(sami.id));
    test::await(pos().setOrderGuests(3));
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM orders"_s).value(0).value(u"n"_s).toInt(), 0);

    // Drops the unsaved tea, so the steps below start from the table order alone.
    pos().resetSale();
    const Order table = loadTableOrder();
    ASSERT_EQ(orderRow(table.id).value(u"guests"_s).toInt(), 0);
    struct Step {
        const char* what;
        // A QCoro task starts running as soon as it is created. Holding functions lets each step
        // start in its turn instead of all of them while the list is built.
        std::function<QCoro::Task<>()> act;
        QVariant waiterId;
        int guests;
    };
    // The steps build on each other, and each row gives the state after it: the waiter must
    // survive the guest changes, and the single guest must survive clearing the waiter. The guests
    // call takes the new total, so minus from 2 passes 1.
    const QList<Step> steps{
        {"a waiter is assigned", [&] { return pos().setOrderWaiter(sami.id); }, sami.id, 0},
        {"plus on 0 guests writes 1", [&] { return pos().setOrderGuests(1); }, sami.id, 1},
        {"plus again writes 2", [&] { return pos().setOrderGuests(2); }, sami.id, 2},
        {"minus writes 1", [&] { return pos().setOrderGuests(1); }, sami.id, 1},
        {"no waiter clears him", [&] { return pos().setOrderWaiter(std::nullopt); }, QVariant(), 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        test::await(step.act());
        waitIdleTill();
        const QVariantMap row = orderRow(table.id);
        // Null is compared first, because a cleared waiter is a null column and has no value to
        // match against an id.
        EXPECT_EQ(row.value(u"waiter_id"_s).isNull(), step.waiterId.isNull());
        if (!step.waiterId.isNull()) {
            EXPECT_EQ(row.value(u"waiter_id"_s), step.waiterId);
        }
        EXPECT_EQ(row.value(u"guests"_s).toInt(), step.guests);
        // The cart shows the stored order.
        ASSERT_TRUE(pos().currentOrder.value());
        EXPECT_EQ(pos().currentOrder.value()->guests, step.guests);
        EXPECT_EQ(pos().currentOrder.value()->waiterId.has_value(), !step.waiterId.isNull());
    }
    EXPECT_TRUE(messagesOf(NotificationKind::error).isEmpty());
}

// The refusal must not reach the caller as an exception. It becomes one error message, and neither
// the stored order nor the one shown takes the unknown id.
TEST_F(PosCafeHeaderTest, AWaiterTheOrderStoreRefusesLeavesTheStoredOrderShown)
{
    openCafePos();
    const Order table = loadTableOrder();
    test::await(pos().setOrderWaiter(u"no-such-waiter"_s));
    waitIdleTill();
    EXPECT_EQ(messagesOf(NotificationKind::error).size(), 1);
    EXPECT_TRUE(orderRow(table.id).value(u"waiter_id"_s).isNull());
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_FALSE(pos().currentOrder.value()->waiterId);
}

TEST_F(PosCafeHeaderTest, CancellingTheSavedOrderNeedsVoidSaleAndEmptiesTheTill)
{
    // Two earlier orders make the one cancelled here the third of the day.
    saveTakeaway({lineOf(tea, 1)});
    saveTakeaway({lineOf(tea, 1)});
    saveTakeaway({lineOf(tea, 1)});
    struct Case {
        const char* what;
        UserRole role;
        bool cancelled;
        QStringList errors;
        QStringList successes;
    };
    // The order of the cases matters: the cashier's refusal leaves the order open, so the owner
    // then cancels that same order. As the third of the day it appears as #0003.
    const QList<Case> cases{
        {"a cashier without voidSale", UserRole::cashier, false,
            {u"You do not have permission to perform this action (voidSale)"_s}, {}},
        {"the owner", UserRole::owner, true, {}, {u"Order #0003 cancelled."_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.role == UserRole::owner) {
            signInAsOwner();
        } else {
            signInAsNew(u"sara"_s, c.role);
        }
        // The till is opened after signing in and left at the end of the loop, so each user works
        // in a till opened under their own rights.
        openCafePos();
        // The newest order: the third.
        const std::optional<Order> third = [&]() -> std::optional<Order> {
            // No order is added between the cases, so the highest number is the third order both
            // times.
            const QString id = rows(u"SELECT id FROM orders ORDER BY order_no DESC LIMIT 1"_s)
                                   .value(0)
                                   .value(u"id"_s)
                                   .toString();
            return storedOrder(id);
        }();
        ASSERT_TRUE(third);
        test::await(pos().openOrder(third->id));
        ASSERT_TRUE(pos().currentOrder.value());
        clearNotifications();
        EXPECT_EQ(test::await(pos().cancelCurrentOrder(u"left early"_s)), c.cancelled);
        waitIdleTill();
        EXPECT_EQ(messagesOf(NotificationKind::error), c.errors);
        EXPECT_EQ(messagesOf(NotificationKind::success), c.successes);
        EXPECT_EQ(orderStatusOf(third->id), c.cancelled ? u"cancelled"_s : u"open"_s);
        // A refusal must leave the order and its tea line in the till, while a cancellation
        // empties both.
        EXPECT_EQ(pos().currentOrder.value().has_value(), !c.cancelled);
        EXPECT_EQ(pos().cart.value().isEmpty(), c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(orderRow(third->id).value(u"cancel_reason"_s), u"left early"_s);
            EXPECT_EQ(pos().orderType.value(), pos().defaultOrderType());
        }
        leavePos();
    }
}

TEST_F(PosCafeHeaderTest, TheCancelQuestionDecidesWhetherTheOrderIsCancelled)
{
    openCafePos();
    struct Case {
        const char* what;
        // Also serves as the expectation: without an answer the order must still be loaded, with
        // one it must be gone.
        std::optional<QString> answer;
        QString status;
    };
    const QList<Case> cases{
        {"kept: no reason", std::nullopt, u"open"_s},
        {"a reason cancels", u"wrong table"_s, u"cancelled"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // The counter belongs to this turn of the loop, so the callback is replaced at the start
        // of the next turn before anything can call it again. The answer is copied into it.
        pos().setAskCancelOrderReason([&asked, answer = c.answer]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return answer;
        });
        const Order saved = loadSaved(u"takeaway"_s);
        test::await(pos().askCancelCurrentOrder());
        waitIdleTill();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(orderStatusOf(saved.id), c.status);
        EXPECT_EQ(pos().currentOrder.value().has_value(), !c.answer);
        // Clears the order that was kept, so the next case starts fresh and the check after the
        // loop really has no saved order.
        pos().resetSale();
    }
    // Without a saved order nothing is asked.
    int asked = 0;
    pos().setAskCancelOrderReason([&asked]() -> QCoro::Task<std::optional<QString>> {
        ++asked;
        co_return u"reason"_s;
    });
    test::await(pos().askCancelCurrentOrder());
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace zavod

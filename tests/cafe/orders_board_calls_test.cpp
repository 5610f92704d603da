/*
 * Follows a logged phone call from the board's calls list to the till. Call rows are inserted,
 * loaded through the controller's calls page and then used to find a customer or to start an
 * order, which leaves a pending open request for the till. That request outlives the action that
 * made it, so the tests take it away before and after their own steps. Two fixtures differ only in
 * whether a call service is registered, to show what the till still receives without one.
 */
#include "cafe/incoming_call_service.h"
#include "cafe/pos_hand_off.h"
#include "core/service_registry.h"
#include "orders_board_fixture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The calls tab's actions on the board controller, with the call service registered.
class OrdersBoardCallsTest : public test::OrdersBoardTest {
protected:
    void SetUp() override
    {
        OrdersBoardTest::SetUp();
        // The service is initialised before it is registered, so nobody can fetch it from the
        // registry half ready.
        auto service = std::make_shared<IncomingCallService>();
        test::await(service->init());
        services().registerPermanent(service);
        takePendingPosOpenRequest();
    }
    void TearDown() override
    {
        takePendingPosOpenRequest();
        OrdersBoardTest::TearDown();
    }

    // Reloads page 1 and returns the call as the board lists it, so it finds only calls on the
    // newest page. A missing call records a failure and returns an empty one, and the test runs
    // on.
    CallLog logged(const QString& id)
    {
        test::await(controller().loadCallsPage(1));
        for (const CallLog& call : controller().calls.value()) {
            if (call.id == id) {
                return call;
            }
        }
        ADD_FAILURE() << "no call " << id.toStdString();
        return {};
    }
};

TEST_F(OrdersBoardCallsTest, ACallWithoutACustomerIdFindsTheCustomerByItsNumber)
{
    // Both spellings of Sara's number end in the nine digits 701234567, which is what links the
    // first call to her.
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const QString omar = insertCustomer(u"Omar"_s, u"0780 000 1111"_s);
    const QDateTime at(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    const QString byNumber = insertCall(u"+964 770 123 4567"_s, std::nullopt, at);
    // A call linked to a customer keeps that customer whatever its number.
    const QString linked = insertCall(u"0770 123 4567"_s, omar, at.addSecs(1));
    const QString nobody = insertCall(u"0790 555 5555"_s, std::nullopt, at.addSecs(2));

    EXPECT_EQ(test::await(controller().findCallCustomer(logged(byNumber)))->id, sara);
    EXPECT_EQ(test::await(controller().findCallCustomer(logged(linked)))->id, omar);
    EXPECT_FALSE(test::await(controller().findCallCustomer(logged(nobody))));
    EXPECT_EQ(test::await(controller().openCaller(logged(linked)))->id, omar);
}

TEST_F(OrdersBoardCallsTest, AnOrderFromALoggedCallHandsTheTillTheCustomerTheNumberAndTheCall)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    // Only the customer is set here; the default status counts as open, so this is the one open
    // order the call must carry below.
    insertBoardOrder({.orderNo = u"ORD-20260101-0002"_s, .customerId = sara});
    const QString id = insertCall(
        u"+964 770 123 4567"_s, std::nullopt, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    // Set before the call is loaded, so the last check can tell an untouched status from one that
    // starting the order changed.
    exec(u"UPDATE call_logs SET status = 'dismissed' WHERE id = '"_s + id + u"'"_s);
    test::await(controller().startOrderFromCall(logged(id), u"delivery"_s));
    ASSERT_TRUE(pendingPosOpenRequest().value());
    const PosOpenRequest request = *pendingPosOpenRequest().value();
    EXPECT_EQ(request.orderType, u"delivery"_s);
    EXPECT_EQ(request.customer->id, sara);
    // The till gets the number as it was logged, not shortened to its key.
    EXPECT_EQ(request.phone, u"+964 770 123 4567"_s);
    ASSERT_TRUE(request.call);
    EXPECT_EQ(request.call->id, id);
    EXPECT_EQ(request.call->openOrders.size(), 1);
    // The row keeps its status until the till saves the order.
    EXPECT_EQ(rows(u"SELECT status FROM call_logs WHERE id = ?"_s, {id}).value(0).value(u"status"_s),
        u"dismissed"_s);
}

// The board of a till whose start-up registered no call service.
class OrdersBoardWithoutCallsTest : public test::OrdersBoardTest { };

TEST_F(OrdersBoardWithoutCallsTest, TheTillGetsNoCallAndASignedOutBoardNothing)
{
    // This fixture has no set-up of its own, so a request left behind is dropped here.
    takePendingPosOpenRequest();
    const QString id
        = insertCall(u"0770 123 4567"_s, std::nullopt, QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    test::await(controller().loadCallsPage(1));
    ASSERT_EQ(controller().calls.value().size(), 1);
    const CallLog call = controller().calls.value().first();
    EXPECT_EQ(call.id, id);
    test::await(controller().startOrderFromCall(call, u"takeaway"_s));
    ASSERT_TRUE(pendingPosOpenRequest().value());
    // Without the service the call is left out, but its number still reaches the till.
    EXPECT_FALSE(pendingPosOpenRequest().value()->call);
    EXPECT_EQ(pendingPosOpenRequest().value()->phone, u"0770 123 4567"_s);
    // The first request is taken before signing out; otherwise it would still be pending and hide
    // whether the second start made one.
    takePendingPosOpenRequest();

    test::await(session().logout());
    test::await(controller().startOrderFromCall(call, u"takeaway"_s));
    EXPECT_FALSE(pendingPosOpenRequest().value());
    EXPECT_EQ(lastNotification().message, u"You are not allowed to take orders."_s);
}

} // namespace
} // namespace zavod

/*
 * Checks the slot that carries a request to the till, the count of unsaved cart lines and the
 * question asked before those lines are replaced. openInPos puts one PosOpenRequest in the slot
 * and navigates to "/pos" unless that route is current; takePendingPosOpenRequest reads the slot
 * and empties it. The line count comes from a live PosController if one is registered, else from
 * PosSessionState. The slot is reached through free functions rather than through the fixture, so
 * each test starts and ends by draining it.
 */
#include "cafe/pos_hand_off.h"
#include "cafe/pos_session_state.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "pos/pos_controller.h"
#include "support/test_environment.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosHandOffTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Taking empties the slot. Without this, a request left by an earlier test would be the
        // answer to the first take here.
        takePendingPosOpenRequest();
    }
    void TearDown() override
    {
        takePendingPosOpenRequest();
        TempHomeTest::TearDown();
    }

    // Gives each line its own product id, p0, p1 and so on, at the same price. A count of 0 yields
    // an empty cart.
    static QList<CartLine> lines(int count)
    {
        QList<CartLine> result;
        for (int i = 0; i < count; ++i) {
            CartLine line;
            line.productId = u"p%1"_s.arg(i);
            line.name = u"Item %1"_s.arg(i);
            line.unitPrice = 500;
            result.append(line);
        }
        return result;
    }

    static Order savedOrder()
    {
        Order order;
        order.id = u"order-1"_s;
        order.orderNo = u"ORD-20260314-0003"_s;
        order.orderType = u"dine_in"_s;
        order.status = u"open"_s;
        return order;
    }

    // A router over "/tables", "/orders" and "/pos", registered as the root application does.
    Router& useRouter()
    {
        QList<RouteDefinition> routes;
        for (const QString& path : {u"/tables"_s, u"/orders"_s, u"/pos"_s}) {
            // The route callback does nothing, since these tests look at navigation and the slot,
            // not at a page.
            routes.append(RouteDefinition{path, false, 0, [](const QString&) {}});
        }
        return services().registerPermanent(std::make_shared<Router>(routes));
    }
};

TEST_F(PosHandOffTest, PendingCartLinesAreZeroWhileTheCartIsASavedOrderFromTheTillOrItsKeptCart)
{
    struct Case {
        const char* name;
        int lines;
        bool saved;
        int expected;
    };
    const Case cases[] = {
        {"empty cart", 0, false, 0},
        {"three unsaved lines", 3, false, 3},
        {"saved order with lines", 4, true, 0},
        {"saved order without lines", 0, true, 0},
    };
    // Neither a till nor a kept cart: nothing to lose.
    EXPECT_EQ(pendingPosCartLineCount(), 0);

    // Registered only after the check above, which needs the registry to hold neither source of a
    // cart.
    PosSessionState& kept = services().registerPermanent(std::make_shared<PosSessionState>());
    for (const Case& c : cases) {
        kept.lines = lines(c.lines);
        // The order is wrapped in an optional so that both branches of the conditional have a
        // common type.
        kept.currentOrder = c.saved ? std::optional(savedOrder()) : std::nullopt;
        EXPECT_EQ(pendingPosCartLineCount(), c.expected) << "kept cart, " << c.name;
    }

    // A live till wins over what was kept, whatever that holds.
    kept.lines = lines(7);
    // Seven unsaved lines match no expected value in the table, so reading the kept cart by
    // mistake would fail each case below.
    kept.currentOrder.reset();
    PosController& till = services().registerScoped(u"pos"_s, std::make_shared<PosController>(kept));
    for (const Case& c : cases) {
        till.cart = lines(c.lines);
        till.currentOrder = c.saved ? std::optional(savedOrder()) : std::nullopt;
        EXPECT_EQ(pendingPosCartLineCount(), c.expected) << "live till, " << c.name;
    }
    // Leaving the till keeps its cart, which counts from then on.
    till.cart = lines(2);
    till.currentOrder = std::nullopt;
    // Removing the scope ends the till, which writes its cart back to the kept state. The count is
    // then 2, not the 7 set earlier.
    services().removeScope(u"pos"_s);
    EXPECT_EQ(pendingPosCartLineCount(), 2);
}

TEST_F(PosHandOffTest, ALaterHandOffReplacesOneTheTillHasNotTaken)
{
    Router& router = useRouter();
    router.clearAndGo(u"/tables"_s);
    PosOpenRequest first;
    first.tableId = u"table-1"_s;
    PosOpenRequest second;
    second.orderId = u"order-2"_s;
    second.draftAction = DraftAction::save;

    openInPos(first);
    openInPos(second);
    EXPECT_EQ(takePendingPosOpenRequest(), second);
    // An empty second take shows that the first request was replaced, not queued behind the
    // second.
    EXPECT_EQ(takePendingPosOpenRequest(), std::nullopt);
}

TEST_F(PosHandOffTest, AHandOffOpensTheTillUnlessItIsShownAlready)
{
    Router& router = useRouter();
    PosOpenRequest request;
    request.tableId = u"table-1"_s;

    for (const QString& from : {u"/tables"_s, u"/orders"_s}) {
        router.clearAndGo(from);
        QList<QString> opened;
        // Connected after clearAndGo, so only the navigation made by openInPos is recorded.
        const QMetaObject::Connection watch = QObject::connect(&router, &Router::currentChanged, &router,
            [&opened](const RouteEntry& entry) { opened.append(entry.path); });
        openInPos(request);
        // The lambda refers to a list that ends with this pass of the loop, so the connection must
        // go before it.
        QObject::disconnect(watch);
        EXPECT_EQ(opened, QList<QString>{u"/pos"_s}) << from.toStdString();
        // Opened in place of the screen, as the side navigation does.
        EXPECT_EQ(router.stack().size(), 1);
        EXPECT_EQ(takePendingPosOpenRequest(), request);
    }

    // Already at the till: the request waits in the slot and nothing navigates.
    router.clearAndGo(u"/pos"_s);
    const QString scope = router.current()->scope;
    int changes = 0;
    QObject::connect(&router, &Router::currentChanged, &router, [&changes] { ++changes; });
    openInPos(request);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(router.current()->scope, scope);
    EXPECT_EQ(takePendingPosOpenRequest(), request);
}

TEST_F(PosHandOffTest, TheUnsavedCartAnswerBecomesTheDraftActionAndAnEmptyCartIsNotAsked)
{
    struct Case {
        const char* name;
        int lines;
        std::optional<UnsavedSaleChoice> answer;
        std::optional<DraftAction> expected;
        QList<int> asked;
    };
    // The empty cart carries the answer "discard" but expects keep, which shows that the answer
    // plays no part when there are no lines. A cancelled question gives no action at all, which
    // callers must tell apart from keep.
    const Case cases[] = {
        {"empty cart", 0, UnsavedSaleChoice::discard, DraftAction::keep, {}},
        {"save", 2, UnsavedSaleChoice::save, DraftAction::save, {2}},
        {"discard", 5, UnsavedSaleChoice::discard, DraftAction::discard, {5}},
        {"cancelled", 1, std::nullopt, std::nullopt, {1}},
    };
    for (const Case& c : cases) {
        QList<int> asked;
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine. The
        // object is therefore named here and outlives the awaited task.
        const AskUnsavedCart ask
            = [&asked, answer = c.answer](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
            asked.append(count);
            co_return answer;
        };
        EXPECT_EQ(test::await(askUnsavedCartAction(c.lines, ask)), c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // Without a question to ask, unsaved lines are never dropped unasked.
    EXPECT_EQ(test::await(askUnsavedCartAction(3, AskUnsavedCart())), std::nullopt);
    EXPECT_EQ(test::await(askUnsavedCartAction(0, AskUnsavedCart())), DraftAction::keep);
}

} // namespace
} // namespace zavod

/*
 * Drives the board controller through its public actions and checks the lists, totals,
 * notifications and till requests that come out. Rows are first written to the test database, then
 * the board is opened and loaded, and filters, searches or card actions follow; the results are
 * read from the controller's properties. Time order matters in the paging tests, where two
 * requests overlap and the later one must win. The signed-in user, the notifications, the pending
 * till request and the till's cart carry over between steps, so tests that reuse them reset them
 * first. Some tests also check the card and detail texts built from orders read back from the
 * store.
 */
#include "cafe/order_board_content.h"
#include "cafe/pos_open_request.h"
#include "cafe/pos_session_state.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "orders_board_fixture.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Fixed times in January 2026, in UTC, so that sorting does not depend on the clock or the time
// zone of the machine. Minutes must stay below 60, or the time is invalid.
QDateTime at(int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute), Qt::UTC);
}

// Drops a pending till request at both ends of a test, so none leaks into the next, and adds
// helpers for orders and for the till's cart.
class OrdersBoardControllerTest : public test::OrdersBoardTest {
protected:
    void SetUp() override
    {
        OrdersBoardTest::SetUp();
        takePendingPosOpenRequest();
    }
    void TearDown() override
    {
        takePendingPosOpenRequest();
        OrdersBoardTest::TearDown();
    }

    // The board's open tab over four open orders of each type, the newest last.
    void insertOpenBoard()
    {
        const CafeTable terrace = addTable(u"Terrace 12"_s);
        insertBoardOrder({.orderNo = u"ORD-20260101-0001"_s,
            .orderType = u"dine_in"_s,
            .tableId = terrace.id,
            .customerName = u"Mona"_s,
            .customerPhone = u"0100 123 4567"_s,
            .openedAt = at(1, 9)});
        // The digits 1234 stand in this name, in one order number and inside the phones of two
        // other orders, so a search for them shows which fields are looked at.
        insertBoardOrder({.orderNo = u"ORD-20260101-0002"_s,
            .customerName = u"Ahmed 1234"_s,
            .customerPhone = u"+20 111 222 3333"_s,
            .openedAt = at(1, 10)});
        insertBoardOrder({.orderNo = u"ORD-20260101-0003"_s,
            .orderType = u"delivery"_s,
            .status = u"bill_requested"_s,
            .customerName = u"Sara"_s,
            .customerPhone = u"0122 999 1234"_s,
            .deliveryAddress = u"12 Nile St"_s,
            .openedAt = at(1, 11)});
        // A billed order is still open for the board, like the one above whose bill was requested.
        insertBoardOrder({.orderNo = u"ORD-20260101-1234"_s, .status = u"billed"_s, .openedAt = at(1, 12)});
        // Opened last, this order would lead the list if its closed status were ignored.
        insertBoardOrder({.orderNo = u"ORD-20251231-0009"_s, .status = u"closed"_s, .openedAt = at(1, 13)});
    }

    // Fills the cart the till would keep in the background. The session state is registered at the
    // first call and reused later, so its old lines are cleared before new ones are added.
    void setPendingLines(int count, bool saved)
    {
        PosSessionState* found = services().find<PosSessionState>();
        PosSessionState& kept
            = found ? *found : services().registerPermanent(std::make_shared<PosSessionState>());
        kept.clear();
        for (int i = 0; i < count; ++i) {
            kept.lines.append(line(cola, 1));
        }
        // A current order marks the cart as already stored; without it the same lines are an
        // unsaved sale.
        if (saved) {
            Order order;
            order.id = u"saved-order"_s;
            order.status = u"open"_s;
            kept.currentOrder = order;
        }
    }

    // A missing order comes back as an empty one, so the comparisons after it fail instead of
    // reading an empty optional.
    Order storedOrder(const QString& id) { return test::await(orders.getOrder(id, true)).value_or(Order{}); }
};

TEST_F(OrdersBoardControllerTest, TheOpenTabFiltersByTypeFirstThenSearchesNumbersTablesNamesAndPhoneKeys)
{
    insertOpenBoard();
    openAndLoad();
    struct Case {
        const char* what;
        std::optional<QString> type;
        QString search;
        QStringList numbers;
    };
    // Five digits or more are compared as a whole phone key: 00201229991234 shortens to 229991234,
    // the same as 0122 999 1234. So 91234 finds nothing, although that key ends in it. With fewer
    // digits the search looks only at numbers and texts. The row with takeaway and sara stays
    // empty because her order is a delivery.
    const Case cases[] = {
        {"everything open, newest first", std::nullopt, u""_s,
            {u"ORD-20260101-1234"_s, u"ORD-20260101-0003"_s, u"ORD-20260101-0002"_s, u"ORD-20260101-0001"_s}},
        {"four digits: numbers and names, not phones", std::nullopt, u"1234"_s,
            {u"ORD-20260101-1234"_s, u"ORD-20260101-0002"_s}},
        {"a phone written another way", std::nullopt, u"01001234567"_s, {u"ORD-20260101-0001"_s}},
        {"the last nine digits of a longer number", std::nullopt, u"00201229991234"_s,
            {u"ORD-20260101-0003"_s}},
        {"five digits are a key of their own, not a part", std::nullopt, u"91234"_s, {}},
        {"a table name, in any case", std::nullopt, u"  TERRACE "_s, {u"ORD-20260101-0001"_s}},
        {"a customer name inside", std::nullopt, u"hmed"_s, {u"ORD-20260101-0002"_s}},
        {"the type alone", u"takeaway"_s, u""_s, {u"ORD-20260101-1234"_s, u"ORD-20260101-0002"_s}},
        {"the type before the search", u"takeaway"_s, u"sara"_s, {}},
        {"type and search", u"delivery"_s, u"sara"_s, {u"ORD-20260101-0003"_s}},
    };
    // Two of the four open orders name no type and count as takeaway, the default.
    const QMap<QString, int> allCounts{{u"dine_in"_s, 1}, {u"takeaway"_s, 2}, {u"delivery"_s, 1}};
    for (const Case& c : cases) {
        // Both filters are set in each round, so nothing of the previous case remains. They are
        // not awaited: the shown list follows at once from orders already loaded.
        controller().setOpenTypeFilter(c.type);
        controller().setOpenSearch(c.search);
        EXPECT_EQ(test::orderNumbersOf(controller().shownOpenOrders.value()), c.numbers) << c.what;
        // The tab and the chips count every open order, whatever narrows the list.
        EXPECT_EQ(controller().openOrders.value().size(), 4) << c.what;
        EXPECT_EQ(controller().openTypeCounts.value(), allCounts) << c.what;
    }
}

TEST_F(OrdersBoardControllerTest, TheHistorySearchFindsNumberPartsNamePrefixesAndPhoneKeysButNoTables)
{
    const CafeTable garden = addTable(u"Garden 7"_s);
    const QString adel = insertCustomer(u"Adel Karim"_s, u"0111 777 8888"_s);
    insertBoardOrder({.orderNo = u"ORD-20251201-0007"_s,
        .status = u"closed"_s,
        .customerName = u"Karim Adel"_s,
        .customerPhone = u"0100 555 6666"_s,
        .openedAt = at(1, 8),
        .closedAt = at(1, 9)});
    // This order has no phone of its own, so a search by phone can reach it only through the
    // linked customer. Its name has Karim in second place, which a search from the start of the
    // name must not find.
    insertBoardOrder({.orderNo = u"ORD-20251202-0008"_s,
        .status = u"cancelled"_s,
        .customerId = adel,
        .customerName = u"Adel Karim"_s,
        .openedAt = at(2, 8),
        .closedAt = at(2, 9)});
    insertBoardOrder({.orderNo = u"ORD-20251203-0009"_s,
        .orderType = u"dine_in"_s,
        .status = u"closed"_s,
        .tableId = garden.id,
        .openedAt = at(3, 8),
        .closedAt = at(3, 9)});
    // Exactly five digits, the shortest phone that has a key.
    insertBoardOrder({.orderNo = u"ORD-20251204-0010"_s,
        .status = u"closed"_s,
        .customerPhone = u"12345"_s,
        .openedAt = at(4, 8),
        .closedAt = at(4, 9)});
    // Shares 0007 and the name Karim with the first order but is open, so it would turn up in two
    // searches if the history let open orders in.
    insertBoardOrder({.orderNo = u"ORD-20251205-0007"_s, .status = u"open"_s, .customerName = u"Karim"_s});
    openAndLoad();

    struct Case {
        const char* what;
        QString search;
        std::optional<QString> status;
        std::optional<QString> type;
        QStringList numbers;
    };
    // The percent sign is the wildcard of SQL LIKE: passed on unescaped, it would match all four
    // orders instead of none. For the phones, +20 100 555 6666 and 0100 555 6666 share the key
    // 005556666.
    const Case cases[] = {
        {"paid and cancelled together, newest opened first", u""_s, std::nullopt, std::nullopt,
            {u"ORD-20251204-0010"_s, u"ORD-20251203-0009"_s, u"ORD-20251202-0008"_s, u"ORD-20251201-0007"_s}},
        {"a part of the number", u"0007"_s, std::nullopt, std::nullopt, {u"ORD-20251201-0007"_s}},
        {"a name from its start only", u"karim"_s, std::nullopt, std::nullopt, {u"ORD-20251201-0007"_s}},
        {"no table names", u"Garden"_s, std::nullopt, std::nullopt, {}},
        {"the order's own phone", u"+20 100 555 6666"_s, std::nullopt, std::nullopt,
            {u"ORD-20251201-0007"_s}},
        {"the customer's phone", u"01117778888"_s, std::nullopt, std::nullopt, {u"ORD-20251202-0008"_s}},
        {"five digits are a phone key", u"12345"_s, std::nullopt, std::nullopt, {u"ORD-20251204-0010"_s}},
        {"four are not", u"2345"_s, std::nullopt, std::nullopt, {}},
        {"cancelled only", u""_s, u"cancelled"_s, std::nullopt, {u"ORD-20251202-0008"_s}},
        {"paid only, of one type", u""_s, u"closed"_s, u"dine_in"_s, {u"ORD-20251203-0009"_s}},
        {"a percent sign is a character", u"%"_s, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Each setter is awaited because it reads the history again. The lists in between still
        // mix in filters of the previous case; only the state after the third call is checked.
        test::await(controller().setHistoryStatus(c.status));
        test::await(controller().setHistoryType(c.type));
        test::await(controller().setHistorySearch(c.search));
        EXPECT_EQ(test::orderNumbersOf(controller().historyOrders.value()), c.numbers) << c.what;
        // The total comes from a count of its own, so it is checked beside the list; here they
        // agree because no case fills a page.
        EXPECT_EQ(controller().historyTotal.value(), c.numbers.size()) << c.what;
    }
}

TEST_F(OrdersBoardControllerTest, HistoryPagesHoldFiftyBreakTiesByInsertionAndFallBackToTheLastPage)
{
    QStringList ids;
    // Fifty orders fill one page exactly. Each third is cancelled, which makes 17 cancelled and 33
    // closed, and all share one opening time so that only the order of insertion can sort them.
    for (int i = 0; i < 50; ++i) {
        ids << insertBoardOrder({.orderNo = u"ORD-20251201-%1"_s.arg(i + 1, 4, 10, QChar(u'0')),
            .status = i % 3 == 0 ? u"cancelled"_s : u"closed"_s,
            .openedAt = at(1)});
    }
    openAndLoad();
    EXPECT_EQ(controller().historyTotal.value(), 50);
    EXPECT_EQ(controller().historyOrders.value().size(), 50);
    // Opened at the same moment: the later written comes first.
    EXPECT_EQ(controller().historyOrders.value().first().id, ids.last());
    EXPECT_EQ(controller().historyOrders.value().last().id, ids.first());

    // With the same opening time but written last, this order goes to the top of page 1 and pushes
    // the very first one alone onto page 2.
    ids << insertBoardOrder({.orderNo = u"ORD-20251201-0051"_s, .status = u"closed"_s, .openedAt = at(1)});
    test::await(controller().loadHistoryPage(2));
    EXPECT_EQ(controller().historyTotal.value(), 51);
    EXPECT_EQ(controller().historyPage.value(), 2);
    ASSERT_EQ(controller().historyOrders.value().size(), 1);
    EXPECT_EQ(controller().historyOrders.value().first().id, ids.first());

    // The order left the history (reopened by hand): a reload shows page 1, not an empty page 2.
    exec(u"UPDATE orders SET status = 'open', closed_at = NULL WHERE order_no = 'ORD-20251201-0051'"_s);
    // The controller still stands on page 2, but the 50 orders left need only one page.
    test::await(controller().load());
    EXPECT_EQ(controller().historyPage.value(), 1);
    EXPECT_EQ(controller().historyOrders.value().size(), 50);

    // Closing it again brings the total back to 51, so that page 2 exists for the next part.
    exec(u"UPDATE orders SET status = 'closed' WHERE order_no = 'ORD-20251201-0051'"_s);
    test::await(controller().loadHistoryPage(2));
    ASSERT_EQ(controller().historyPage.value(), 2);
    // A filter or a search starts again at page 1.
    const std::function<void()> changes[] = {
        [this] { test::await(controller().setHistoryStatus(u"closed"_s)); },
        [this] { test::await(controller().setHistoryType(u"takeaway"_s)); },
        [this] { test::await(controller().setHistorySearch(u"ORD"_s)); },
    };
    // Each change starts from cleared filters and from page 2, so a return to page 1 can only come
    // from the change itself. The type and the search still match all 51 orders: page 2 would
    // exist for them too, so the return is a true restart and not the fallback for a missing page.
    for (const auto& change : changes) {
        test::await(controller().setHistoryStatus(std::nullopt));
        test::await(controller().setHistoryType(std::nullopt));
        test::await(controller().setHistorySearch(QString()));
        test::await(controller().loadHistoryPage(2));
        ASSERT_EQ(controller().historyPage.value(), 2);
        change();
        EXPECT_EQ(controller().historyPage.value(), 1);
    }
}

TEST_F(OrdersBoardControllerTest, APageOrSearchAskedForDuringAReloadWinsOverWhatTheReloadRead)
{
    // Sixty closed orders make two pages, and only the eighth belongs to Nadia. Their opening
    // minutes run from 0 to 59.
    for (int i = 0; i < 60; ++i) {
        insertBoardOrder({.orderNo = u"ORD-20251201-%1"_s.arg(i + 1, 4, 10, QChar(u'0')),
            .status = u"closed"_s,
            .customerName = i == 7 ? u"Nadia"_s : u"Guest"_s,
            .openedAt = at(1, 8, i)});
    }
    openAndLoad();
    // The notifier records each change of the total, including values that are replaced before the
    // test could read them. It stops when the object is destroyed, so it is kept in a variable.
    QList<int> totalsShown;
    const QPropertyNotifier watch = controller().historyTotal.addNotifier(
        [&] { totalsShown.append(controller().historyTotal.value()); });

    // The database is held busy, so that the first read is still under way however fast the
    // machine answers. The reload reads every closed order; the search asked for meanwhile finds one.
    test::DatabaseGate gate;
    // Both tasks start running when they are called, not when they are awaited. The gate opens
    // only after the second request is made, and before the first wait, which could not end while
    // the database is held.
    QCoro::Task<> reload = controller().load();
    QCoro::Task<> search = controller().setHistorySearch(u"nadia"_s);
    gate.open();
    test::await(std::move(reload));
    test::await(std::move(search));
    EXPECT_EQ(test::orderNumbersOf(controller().historyOrders.value()), QStringList{u"ORD-20251201-0008"_s});
    // A late 60 from the reload would have added a second entry after the 1.
    EXPECT_EQ(totalsShown, QList<int>{1});

    // An older page load gives way to a newer one in the same way.
    test::await(controller().setHistorySearch(QString()));
    // Clearing the search has just moved the total from 1 back to 60, and that entry must not
    // count below.
    totalsShown.clear();
    QList<int> pagesShown;
    const QPropertyNotifier pageWatch
        = controller().historyPage.addNotifier([&] { pagesShown.append(controller().historyPage.value()); });
    test::DatabaseGate again;
    // Page 2 really exists with ten orders, so it would be shown if the filter did not overtake
    // it. No order is cancelled, so the filter ends at a total of 0.
    QCoro::Task<> second = controller().loadHistoryPage(2);
    QCoro::Task<> filtered = controller().setHistoryStatus(u"cancelled"_s);
    again.open();
    test::await(std::move(second));
    test::await(std::move(filtered));
    // The page was 1 before and stays 1, so any recorded change means that the older load got
    // through.
    EXPECT_TRUE(pagesShown.isEmpty()) << "page 2 was shown";
    EXPECT_EQ(controller().historyTotal.value(), 0);
    EXPECT_EQ(totalsShown, QList<int>{0});
}

TEST_F(OrdersBoardControllerTest, CardsTitleTheirOrderAndListOnlyTheFactsItHas)
{
    const CafeTable patio = addTable(u"Patio 3"_s);
    const Waiter waiter = addWaiter(u"hany"_s, std::nullopt, u"Hany Samir"_s);
    struct Case {
        const char* what;
        test::BoardOrderSpec spec;
        QString title;
        QList<IconGlyph> chips;
    };
    // The expected titles come from the same translation keys as the cards, so the test does not
    // depend on the language in use.
    const QString dineIn = trKey(u"cafe.orderType.dine_in"_s);
    const QString takeaway = trKey(u"cafe.orderType.takeaway"_s);
    // The clock and the cart are on each card; the others appear only with their fact. The title
    // is the table name for dine-in and the trimmed customer name for takeaway, and falls back to
    // the order type when that is missing or blank. The glyphs are compared in order, so moving a
    // chip fails as well.
    const Case cases[] = {
        {"dine-in without table name or customer", {.orderType = u"dine_in"_s}, dineIn,
            {IconGlyph::clock, IconGlyph::cart}},
        {"dine-in at a table with a customer",
            {.orderType = u"dine_in"_s,
                .tableId = patio.id,
                .waiterId = waiter.id,
                .customerName = u"Laila"_s},
            u"Patio 3"_s, {IconGlyph::clock, IconGlyph::cart, IconGlyph::serviceBell, IconGlyph::person}},
        {"takeaway with a blank name", {.customerName = u"   "_s}, takeaway,
            {IconGlyph::clock, IconGlyph::cart}},
        {"takeaway with a name: the title, not a chip",
            {.customerName = u" Omar "_s, .customerPhone = u"01001234567"_s}, u"Omar"_s,
            {IconGlyph::clock, IconGlyph::cart, IconGlyph::dialpad}},
        {"delivery",
            {.orderType = u"delivery"_s,
                .customerPhone = u"0100 000 1111"_s,
                .deliveryAddress = u"5 Tahrir Sq"_s},
            trKey(u"cafe.orderType.delivery"_s),
            {IconGlyph::clock, IconGlyph::cart, IconGlyph::dialpad, IconGlyph::truck}},
    };
    for (const Case& c : cases) {
        // The order is written and read back because the spec gives only ids for the table and the
        // waiter; their names arrive with the read.
        const QString id = insertBoardOrder(c.spec);
        const Order order = storedOrder(id);
        EXPECT_EQ(orderCardTitle(order), c.title) << c.what;
        QList<IconGlyph> glyphs;
        for (const OrderInfoChipContent& chip : orderCardChips(order)) {
            glyphs << chip.glyph;
            // A fact already used as the title must not be repeated as a chip.
            EXPECT_NE(chip.text, c.title) << c.what;
        }
        EXPECT_EQ(glyphs, c.chips) << c.what;
    }
}

TEST_F(OrdersBoardControllerTest, OpeningInTheTillNeedsMakeSaleAndAsksOnlyAboutAnUnsavedCart)
{
    const QString id = insertBoardOrder({.orderNo = u"ORD-20260101-0004"_s});
    const Order order = storedOrder(id);
    // An empty answer means that the question was cancelled. The asked list holds the line count
    // passed with each question, so an empty list means no question, and an empty handedOver means
    // that no request may reach the till.
    struct Case {
        const char* what;
        bool signedIn;
        int lines;
        bool saved;
        std::optional<UnsavedSaleChoice> answer;
        QList<int> asked;
        std::optional<DraftAction> handedOver;
    };
    // The first case has an answer ready and three unsaved lines, so the empty asked list proves
    // that permission is checked before the question. The last has five lines but a saved order
    // behind them, so nothing can be lost and nothing is asked.
    const Case cases[] = {
        {"nobody may take orders", false, 3, false, UnsavedSaleChoice::save, {}, std::nullopt},
        {"an empty till", true, 0, false, std::nullopt, {}, DraftAction::keep},
        {"three unsaved lines, the question cancelled", true, 3, false, std::nullopt, {3}, std::nullopt},
        {"three unsaved lines, saved", true, 3, false, UnsavedSaleChoice::save, {3}, DraftAction::save},
        {"three unsaved lines, dropped", true, 3, false, UnsavedSaleChoice::discard, {3},
            DraftAction::discard},
        {"the till's cart is a saved order", true, 5, true, std::nullopt, {}, DraftAction::keep},
    };
    for (const Case& c : cases) {
        // The first case signs out and the second signs in again; the later ones find the session
        // already open.
        if (!c.signedIn) {
            test::await(session().logout());
        } else if (!session().isSignedIn()) {
            test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
        }
        setPendingLines(c.lines, c.saved);
        unsavedAnswer = c.answer;
        // Emptied to a list without storage: Qt compares an empty list that kept its storage with
        // an expected empty one through memcmp on a null pointer.
        unsavedAsked = {};
        // Cleared right before the action, so the notifications counted below come from this case
        // alone.
        clearNotifications();
        test::await(controller().openInPos(order));
        EXPECT_EQ(unsavedAsked, c.asked) << c.what;
        // Taking the request also removes it, so the next case cannot mistake it for its own.
        const std::optional<PosOpenRequest> request = takePendingPosOpenRequest();
        EXPECT_EQ(request.has_value(), c.handedOver.has_value()) << c.what;
        // Whether both are present was compared above without stopping the test, so this guard
        // keeps an empty optional from being read.
        if (request && c.handedOver) {
            EXPECT_EQ(request->orderId, std::optional(id)) << c.what;
            EXPECT_EQ(request->draftAction, *c.handedOver) << c.what;
            EXPECT_FALSE(request->tableId) << c.what;
        }
        // Nothing of the till's cart changes here.
        EXPECT_EQ(services().get<PosSessionState>().lines.size(), c.lines) << c.what;
        if (!c.signedIn) {
            ASSERT_EQ(notifications().size(), 1);
            EXPECT_EQ(lastNotification().kind, NotificationKind::error);
            EXPECT_EQ(lastNotification().title, u"Orders"_s);
            EXPECT_EQ(lastNotification().message, u"You are not allowed to take orders."_s);
        } else {
            EXPECT_TRUE(notifications().isEmpty()) << c.what;
        }
    }
}

TEST_F(OrdersBoardControllerTest, CancellingAsksTheReasonNeedsVoidSaleAndRefusesAnOrderClosedMeanwhile)
{
    const Order third = openTable(u"T3"_s, {line(cola, 2)});
    const QString number = third.orderNo;
    const QString shortNumber = shortOrderNumber(number);
    openAndLoad();
    // Cancelling an unpaid order must neither move stock nor record a sale, so the rows of both
    // tables are captured here and compared at the end.
    const auto stockAndSales
        = [this] { return std::pair(tableRows(u"stock_movements"_s), tableRows(u"sales"_s)); };
    const auto before = stockAndSales();

    // The question closed without a reason: nothing is asked of the database.
    reasonAnswer = std::nullopt;
    test::await(controller().onCardAction(u"cancel"_s, third));
    EXPECT_EQ(reasonAsked, 1);
    EXPECT_EQ(orderStatus(third.id), u"open"_s);
    EXPECT_TRUE(notifications().isEmpty());

    // A cashier may not void.
    createUser(u"cashier1"_s, UserRole::cashier, u"secret1"_s);
    test::await(session().logout());
    test::await(session().signInWithPassword(u"cashier1"_s, u"secret1"_s));
    // From here on a reason is given, so the refusal below can only come from the user's role.
    reasonAnswer = u"Customer left"_s;
    test::await(controller().onCardAction(u"cancel"_s, third));
    EXPECT_EQ(orderStatus(third.id), u"open"_s);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Orders"_s);
    // The busy flag must fall after a refusal too, or it would stay set with no action running.
    EXPECT_FALSE(controller().busy.value());

    test::await(session().logout());
    test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
    // The cashier's refusal is removed, so the single notification counted next is the success.
    clearNotifications();
    test::await(controller().onCardAction(u"cancel"_s, third));
    EXPECT_EQ(orderStatus(third.id), u"cancelled"_s);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().title, u"Orders"_s);
    EXPECT_EQ(lastNotification().message, u"Order %1 cancelled."_s.arg(shortNumber));
    // Kept whole for the end of the test, where the second cancellation must leave the same row.
    const QVariantMap row = rows(u"SELECT cancel_reason FROM orders WHERE id = ?"_s, {third.id}).value(0);
    EXPECT_EQ(row.value(u"cancel_reason"_s).toString(), u"Customer left"_s);
    // The lists follow the cancellation's event.
    settle();
    EXPECT_TRUE(controller().openOrders.value().isEmpty());
    EXPECT_EQ(test::orderNumbersOf(controller().historyOrders.value()), QStringList{number});
    // Compared only after the events have been handled, so a change made by a late listener would
    // be caught as well.
    EXPECT_EQ(stockAndSales(), before);

    // Cancelled again from a card still shown elsewhere: the store refuses it.
    clearNotifications();
    // Calls the action directly, past the question for a reason. The order passed in is the copy
    // from the start, still marked open, so the refusal must rest on the stored status.
    EXPECT_FALSE(test::await(controller().cancelOrder(third, u"twice"_s)));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().title, u"Orders"_s);
    // This message carries the full order number, while the success message above used the short
    // one.
    EXPECT_EQ(lastNotification().message, u"Order %1 was already paid or cancelled."_s.arg(number));
    // The first reason is still stored; "twice" did not overwrite it.
    EXPECT_EQ(rows(u"SELECT cancel_reason FROM orders WHERE id = ?"_s, {third.id}).value(0), row);
}

TEST_F(OrdersBoardControllerTest, TheDetailIsReadAgainAndShowsOnlyTheFactsTheOrderHas)
{
    const QString cancelled = insertBoardOrder({.orderNo = u"ORD-20260101-0005"_s,
        .status = u"cancelled"_s,
        .customerName = u"Rana"_s,
        .cancelReason = u"Duplicate"_s,
        .openedAt = at(1, 9),
        .closedAt = at(1, 10)});
    // Has a phone but no customer name, so the detail must list the phone without a customer line.
    const QString paid = insertBoardOrder({.orderNo = u"ORD-20260101-0006"_s,
        .orderType = u"delivery"_s,
        .status = u"closed"_s,
        .customerPhone = u"01001234567"_s,
        .deliveryAddress = u"Zamalek"_s,
        .notes = u"Ring twice"_s,
        .guests = 2,
        .openedAt = at(1, 9),
        .billRequestedAt = at(1, 9, 30),
        .closedAt = at(1, 10)});
    const QString open = insertBoardOrder({.orderNo = u"ORD-20260101-0007"_s});
    // One line with quantity 2, so the check further down expects one item, not two.
    insertOrderItem(open, 2);
    QList<Order> shown;
    // The detail arrives as a signal, so each order sent is collected. The lambda holds a
    // reference to a local list, which is why the connection is cut before the test ends.
    const QMetaObject::Connection watch
        = QObject::connect(&controller(), &OrdersBoardController::orderDetailReady, &controller(),
            [&shown](const Order& order) { shown.append(order); });

    struct Case {
        const char* what;
        QString id;
        QStringList labels;
    };
    // The same stored closing time is labelled as cancelled or as paid depending on the status.
    // The labels are compared in order, and an extra one fails the case as much as a missing one.
    const Case cases[] = {
        {"cancelled: the closed time as cancelled, and the reason", cancelled,
            {u"orders.detail.createdBy"_s, u"orders.detail.customer"_s, u"orders.detail.opened"_s,
                u"orders.detail.cancelled"_s, u"orders.detail.reason"_s}},
        {"paid: the closed time as paid", paid,
            {u"orders.detail.createdBy"_s, u"orders.detail.guests"_s, u"orders.detail.phone"_s,
                u"orders.detail.address"_s, u"orders.detail.notes"_s, u"orders.detail.opened"_s,
                u"orders.detail.billRequested"_s, u"orders.detail.paid"_s}},
        {"open: no closed time", open, {u"orders.detail.createdBy"_s, u"orders.detail.opened"_s}},
    };
    for (const Case& c : cases) {
        // A card shows the order as listed, without lines; the dialog reads it again.
        Order listed;
        // Only the id is filled in, so any fact that appears must have come from the new read.
        listed.id = c.id;
        shown.clear();
        test::await(controller().showOrderDetail(listed));
        ASSERT_EQ(shown.size(), 1) << c.what;
        QStringList labels;
        for (const OrderDetailFact& fact : orderDetailFacts(shown.first())) {
            labels << fact.labelKey;
        }
        EXPECT_EQ(labels, c.labels) << c.what;
    }
    // The last case was the open order, so the list still holds it, now with its line.
    EXPECT_EQ(shown.first().items.size(), 1);
    // Index 3 is the cancelled time, after creator, customer and opening time. It is stored in UTC
    // and shown in local time.
    EXPECT_EQ(
        orderDetailFacts(storedOrder(cancelled)).at(3).value, formatDateTime12h(at(1, 10).toLocalTime()));
    EXPECT_EQ(orderDetailTimeText(std::nullopt), u"\u2014"_s);
    EXPECT_TRUE(notifications().isEmpty());

    // A missing order and a failed read open nothing; only the failure is told.
    shown.clear();
    Order gone;
    gone.id = u"no-such-order"_s;
    // An order that no longer exists is passed over silently.
    test::await(controller().showOrderDetail(gone));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(notifications().isEmpty());
    // With the table renamed, reading the order's lines fails. The name is put back right after
    // the call and before the checks, so a failed check cannot leave the database without it.
    exec(u"ALTER TABLE order_items RENAME TO order_items_away"_s);
    Order listed;
    listed.id = open;
    test::await(controller().showOrderDetail(listed));
    exec(u"ALTER TABLE order_items_away RENAME TO order_items"_s);
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Orders"_s);
    QObject::disconnect(watch);
}

TEST_F(OrdersBoardControllerTest, TheDetailLineTellsItsAddOnsNotesAndWhoAddedIt)
{
    // The two add-ons bring the unit price to 300 + 50 + 100 = 450, and two units make 900; the
    // amount text at the end must show both.
    OrderItem item;
    item.productName = u"Latte"_s;
    item.qty = 2;
    item.unitPrice = 300;
    item.addons = {LineAddon{std::nullopt, u"Milk"_s, u"Oat"_s, 50},
        LineAddon{std::nullopt, u"Extra"_s, u"Shot"_s, 100}};
    struct Case {
        const char* what;
        std::optional<QString> notes;
        std::optional<QString> addedBy;
        bool addons;
        QString subtitle;
    };
    const QString addedBy = trKey(u"orders.detail.addedBy"_s, {{u"name"_s, u"Hany"_s}});
    // A dot joins the add-ons and a dash joins the parts. A missing part must take its dash with
    // it, and a note made of spaces counts as missing, so the last case gives an empty text.
    const Case cases[] = {
        {"everything", u"No sugar"_s, u"Hany"_s, true,
            u"Oat \u00B7 Shot \u2014 No sugar \u2014 "_s + addedBy},
        {"add-ons only", std::nullopt, std::nullopt, true, u"Oat \u00B7 Shot"_s},
        {"notes and the waiter", u"No sugar"_s, u"Hany"_s, false, u"No sugar \u2014 "_s + addedBy},
        {"nothing", u"  "_s, std::nullopt, false, QString()},
    };
    for (const Case& c : cases) {
        // Works on a copy, because clearing the add-ons in one case would otherwise change the
        // later cases and the amount check.
        OrderItem shown = item;
        shown.notes = c.notes;
        shown.addedByName = c.addedBy;
        if (!c.addons) {
            shown.addons.clear();
        }
        EXPECT_EQ(orderLineSubtitle(shown), c.subtitle) << c.what;
    }
    // Only the end is compared, which leaves out how the quantity in front is written.
    EXPECT_TRUE(
        orderLineAmount(item).endsWith(u" \u00D7 "_s + formatMoney(450) + u"  =  "_s + formatMoney(900)));
}

TEST_F(OrdersBoardControllerTest, TheCallsTabPagesTheLogNewestFirstAndSearchesByPhoneKeyOrNamePrefix)
{
    const QString huda = insertCustomer(u"Huda Said"_s, u"0100 222 3333"_s);
    // Fifty-one calls one minute apart, numbered 0122 000 1000 to 0122 000 1050, so each has a
    // phone key of its own.
    for (int i = 0; i < 51; ++i) {
        insertCall(u"0122 000 %1"_s.arg(1000 + i), std::nullopt, at(2, 8, i));
    }
    // A day later than the others, so this call comes first. With it the log holds 52 calls: 50 on
    // page 1 and two on page 2.
    insertCall(u"+20 100 222 3333"_s, huda, at(3));
    openAndLoad();
    EXPECT_EQ(controller().callsTotal.value(), 52);
    ASSERT_EQ(controller().calls.value().size(), 50);
    // The call was inserted with only the customer's id, so the name must come from the customer.
    EXPECT_EQ(controller().calls.value().first().customerName, std::optional(u"Huda Said"_s));
    // Leaves the board on page 2, so the first search below also shows the return to page 1.
    test::await(controller().loadCallsPage(2));
    EXPECT_EQ(controller().calls.value().size(), 2);

    // Fewer than 5 digits search the names: "1000" is in a number but in no name.
    const std::pair<QString, int> cases[] = {{u"01002223333"_s, 1}, {u"+201002223333"_s, 1}, {u"hud"_s, 1},
        {u"Said"_s, 0}, {u"01220001007"_s, 1}, {u"1000"_s, 0}, {u""_s, 52}};
    for (const auto& [search, count] : cases) {
        test::await(controller().setCallSearch(search));
        EXPECT_EQ(controller().callsTotal.value(), count) << search.toStdString();
        EXPECT_EQ(controller().callsPage.value(), 1);
    }
}

} // namespace
} // namespace zavod

/*
 * Tests the orders board through its real widgets: rows go into the database, showBoard() builds
 * the view, and mouse clicks or controller calls then change what it shows. Cards and their
 * buttons are painted in the lists rather than being widgets, so the helpers compute where one is
 * drawn and click the viewport there. Orders leave for the till as a pending request shared by the
 * whole process, which a test takes to check it. Rows inserted or deleted after the board is shown
 * appear once the controller loads again.
 */
#include "cafe/pos_open_request.h"
#include "cafe/ui/calls_tab.h"
#include "cafe/ui/open_orders_tab.h"
#include "cafe/ui/order_detail_dialog.h"
#include "cafe/ui/order_history_tab.h"
#include "cafe/ui/order_list_card.h"
#include "cafe/ui/orders_tab_list.h"
#include "cafe/ui/orders_view.h"
#include "core/money.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "customers/ui/customer_history_dialog.h"
#include "orders_ui_fixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class OrdersViewTest : public test::OrdersUiTest {
protected:
    void TearDown() override
    {
        // A request left by a failed test would otherwise be found by the next one.
        takePendingPosOpenRequest();
        OrdersUiTest::TearDown();
    }

    // Clicks the list's first card at `point` relative to the card.
    static void clickFirstCard(OrdersTabList* list, const QPoint& point)
    {
        QListView* view = list->view();
        const QModelIndex first = view->model()->index(0, 0);
        // visualRect() is the whole list item; cardRect() cuts it down to the card, using the row
        // and the row count. The result is in viewport coordinates, so the click goes to the
        // viewport and not to the list view. The model must have a row, since an invalid index has
        // an empty rectangle.
        const QRect card = OrdersTabList::cardRect(view->visualRect(first), 0, view->model()->rowCount());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, card.topLeft() + point);
        test::drainEvents();
    }

    // The card of the calls tab's row `row`, in its list's viewport.
    static QRect callCard(CallsTab* tab, int row)
    {
        QListView* view = tab->body()->list()->view();
        const QModelIndex index = view->model()->index(row, 0);
        return OrdersTabList::cardRect(view->visualRect(index), row, view->model()->rowCount());
    }
    static QList<CallLogRow::Action> actionsOf(CallsTab* tab, int row)
    {
        QList<CallLogRow::Action> actions;
        for (const auto& [action, rect] : tab->rows().actionsOf(row, callCard(tab, row).width())) {
            actions << action;
        }
        return actions;
    }
    // Clicks the action's button where the row draws it.
    static void clickCallAction(CallsTab* tab, int row, CallLogRow::Action wanted)
    {
        const QRect card = callCard(tab, row);
        // The rectangles are relative to the card, hence the added top left corner. The loop stops
        // at the first match, and a missing button is reported without ending the test.
        for (const auto& [action, rect] : tab->rows().actionsOf(row, card.width())) {
            if (action == wanted) {
                QTest::mouseClick(tab->body()->list()->view()->viewport(), Qt::LeftButton, {},
                    card.topLeft() + rect.center());
                test::drainEvents();
                return;
            }
        }
        ADD_FAILURE() << "row " << row << " has no such action";
    }
};

TEST_F(OrdersViewTest, OnlyOpenOrdersOfferTheTillAndTheMenuAndTheirButtonsDoWhatTheySay)
{
    struct Case {
        const char* status;
        bool actions;
    };
    const Case cases[] = {
        {"open", true}, {"bill_requested", true}, {"billed", true}, {"closed", false}, {"cancelled", false}};
    for (const Case& c : cases) {
        Order order;
        order.orderNo = u"ORD-20260101-0001"_s;
        order.orderType = u"takeaway"_s;
        order.status = QString::fromLatin1(c.status);
        order.openedAt = QDateTime::currentDateTimeUtc();
        for (const bool rtl : {false, true}) {
            const OrderListCard card(order, 900, rtl);
            EXPECT_EQ(card.hasActions(), c.actions) << c.status;
            // The point is the centre of the till button's rectangle even when the order is
            // finished: there it has to count as plain card, so a tap opens the details.
            EXPECT_EQ(card.partAt(card.openInPosRect().center()),
                c.actions ? OrderCardPart::openInPos : OrderCardPart::card)
                << c.status;
        }
    }

    const QString id = insertBoardOrder({.orderNo = u"ORD-20260101-0003"_s, .customerName = u"Omar"_s});
    OrdersView* view = showBoard();
    OrdersTabList* list = view->openTab()->body()->list();
    const QModelIndex first = list->view()->model()->index(0, 0);
    const QRect item = list->view()->visualRect(first);
    // An equal card is built from the row's order and the painted width, so its rectangles give
    // the places of the buttons on screen. The last argument is false because the fixture's
    // language is English.
    const OrderListCard card(
        view->openTab()->rows().orders().first(), OrdersTabList::cardWidth(item.width()), false);

    clickFirstCard(list, card.openInPosRect().center());
    const std::optional<PosOpenRequest> request = takePendingPosOpenRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->orderId, std::optional(id));

    clickFirstCard(list, card.actionsRect().center());
    QMenu* menu = window()->findChild<QMenu*>(u"orderCardMenu"_s);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), u"Cancel order"_s);
    // Has to be in place before the action runs, because cancelling asks for a reason. The status
    // is then polled, as the cancellation may finish after trigger() returns.
    reasonAnswer = u"Changed mind"_s;
    menu->actions().first()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return orderStatus(id) == u"cancelled"_s; }));
    menu->close();

    // A tap anywhere else on the card opens the order's details.
    settle();
    // The cancelled order has left the open list, so the history is loaded afresh before its first
    // card is clicked. It is the one order there is, so the dialog must carry the same id.
    test::await(controller().setHistoryStatus(std::nullopt));
    controller().setTab(1);
    test::drainEvents();
    clickFirstCard(view->historyTab()->body()->list(), QPoint(200, 20));
    ASSERT_TRUE(test::waitFor([this] { return openDialog<OrderDetailDialog>() != nullptr; }));
    EXPECT_EQ(openDialog<OrderDetailDialog>()->order().id, id);
}

TEST_F(OrdersViewTest, TheOpenTabCountsEveryOpenOrderWhileTheChipsAndSearchNarrowTheList)
{
    insertBoardOrder({.orderNo = u"ORD-20260101-0001"_s,
        .orderType = u"delivery"_s,
        .customerName = u"Sara"_s,
        .customerPhone = u"0100 000 1111"_s});
    // Orders without a type count as takeaway here, which makes the chips read two takeaway and
    // one delivery.
    insertBoardOrder({.orderNo = u"ORD-20260101-0002"_s, .customerName = u"Ali"_s});
    insertBoardOrder({.orderNo = u"ORD-20260101-0003"_s, .customerName = u"Alia"_s});
    OrdersView* view = showBoard();
    OpenOrdersTab* tab = view->openTab();
    EXPECT_EQ(view->tabs()->segment(0)->text(), u"Open (3)"_s);
    EXPECT_EQ(tab->typeChip(2)->text(), u"Takeaway \u00B7 2"_s);
    EXPECT_EQ(tab->typeChip(3)->text(), u"Delivery \u00B7 1"_s);
    EXPECT_TRUE(tab->typeChip(0)->isChecked());

    tab->typeChip(2)->click();
    test::drainEvents();
    EXPECT_EQ(tab->rows().rowCount(), 2);
    EXPECT_TRUE(tab->typeChip(2)->isChecked());
    EXPECT_FALSE(tab->typeChip(0)->isChecked());
    // Choosing the chosen chip again keeps it.
    tab->typeChip(2)->click();
    test::drainEvents();
    EXPECT_TRUE(tab->typeChip(2)->isChecked());

    tab->searchField()->setText(u"alia"_s);
    // Emitted by hand so that the search applies at once. The text is compared without regard to
    // case, and "alia" finds Alia but not Ali.
    Q_EMIT tab->searchField()->searchChanged(u"alia"_s);
    test::drainEvents();
    EXPECT_EQ(tab->rows().rowCount(), 1);
    tab->searchField()->setText(u"nobody"_s);
    Q_EMIT tab->searchField()->searchChanged(u"nobody"_s);
    test::drainEvents();
    EXPECT_TRUE(tab->body()->showsEmptyState());
    EXPECT_EQ(tab->body()->emptyState()->title(), u"No open orders"_s);
    // Even with an empty list the counts stay those of the unfiltered orders.
    EXPECT_EQ(view->tabs()->segment(0)->text(), u"Open (3)"_s);
    EXPECT_EQ(tab->typeChip(2)->text(), u"Takeaway \u00B7 2"_s);
}

TEST_F(OrdersViewTest, TheHistoryPagerShowsOnlyPastFiftyAndTheCallsTabStartsEmpty)
{
    // Exactly one full page: the pager stays hidden at 50 and shows at 51, when the second page
    // holds a single order.
    for (int i = 0; i < 50; ++i) {
        insertBoardOrder({.status = u"closed"_s});
    }
    OrdersView* view = showBoard();
    controller().setTab(1);
    test::drainEvents();
    EXPECT_EQ(view->currentTab(), view->historyTab());
    EXPECT_FALSE(view->historyTab()->body()->pagination()->isVisibleTo(view));
    insertBoardOrder({.status = u"cancelled"_s});
    // The new row went straight into the database, so the view learns of it through this load.
    test::await(controller().load());
    test::drainEvents();
    EXPECT_TRUE(view->historyTab()->body()->pagination()->isVisibleTo(view));
    EXPECT_EQ(view->historyTab()->body()->pagination()->pageText(), u"Page 1 of 2"_s);

    test::await(controller().setHistoryStatus(u"cancelled"_s));
    test::await(controller().setHistorySearch(u"nothing like it"_s));
    test::drainEvents();
    EXPECT_TRUE(view->historyTab()->body()->showsEmptyState());
    EXPECT_EQ(view->historyTab()->body()->emptyState()->title(), u"No orders found"_s);

    // Here the change starts in the view and must reach the controller, the reverse of setTab()
    // above.
    view->tabs()->segment(2)->click();
    test::drainEvents();
    EXPECT_EQ(controller().tab.value(), 2);
    EXPECT_EQ(view->currentTab(), view->callsTab());
    EXPECT_TRUE(view->callsTab()->body()->showsEmptyState());
    EXPECT_EQ(view->callsTab()->body()->emptyState()->title(), u"No calls yet"_s);
    EXPECT_FALSE(view->callsTab()->body()->emptyState()->message().isEmpty());
    EXPECT_FALSE(view->callsTab()->body()->pagination()->isVisibleTo(view));
}

TEST_F(OrdersViewTest, ACallOffersItsCallersHistoryOnlyWhenLinkedAndItsOrdersFindTheCallerByNumber)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const QString omar = insertCustomer(u"Omar"_s, u"0780 000 1111"_s);
    // Fixed times decide the row order: Sara's call is 60 seconds later and comes first, as row 0.
    const QDateTime at(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    // Omar's number, but not linked to him; newest first, so the second row.
    insertCall(u"+964 780 000 1111"_s, std::nullopt, at);
    insertCall(u"0770 123 4567"_s, sara, at.addSecs(60));
    OrdersView* view = showBoard();
    controller().setTab(2);
    test::drainEvents();
    CallsTab* tab = view->callsTab();
    ASSERT_EQ(tab->rows().rowCount(), 2);
    using Action = CallLogRow::Action;
    EXPECT_EQ(actionsOf(tab, 0), (QList<Action>{Action::history, Action::takeaway, Action::delivery}));
    EXPECT_EQ(actionsOf(tab, 1), (QList<Action>{Action::takeaway, Action::delivery}));

    // The emphasised button is painted where its click lands.
    const QRect card = callCard(tab, 1);
    const QRect delivery = tab->rows().actionsOf(1, card.width()).last().second;
    const QImage shot = tab->body()->list()->view()->viewport()->grab().toImage();
    // Four pixels in from the left edge, at half height, is meant to hit the button's fill and not
    // its label. List coordinates are used as image pixels, which holds at a device pixel ratio of
    // 1.
    EXPECT_EQ(shot.pixelColor(card.topLeft() + QPoint(delivery.left() + 4, delivery.center().y())).rgb(),
        activeTheme().scheme.primary.rgb());

    // A click on the card away from its buttons does nothing.
    QTest::mouseClick(
        tab->body()->list()->view()->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(80, 20));
    test::drainEvents();
    EXPECT_FALSE(pendingPosOpenRequest().value());
    EXPECT_EQ(openDialog<CustomerHistoryDialog>(), nullptr);

    clickCallAction(tab, 0, Action::history);
    ASSERT_TRUE(test::waitFor([this] { return openDialog<CustomerHistoryDialog>() != nullptr; }));
    EXPECT_EQ(openDialog<CustomerHistoryDialog>()->nameLabel()->text(), u"Sara"_s);
    openDialog<CustomerHistoryDialog>()->closeButton()->click();
    ASSERT_TRUE(test::waitFor([this] { return openDialog<CustomerHistoryDialog>() == nullptr; }));

    struct Case {
        int row;
        Action action;
        QString orderType;
        QString customerId;
        QString phone;
    };
    // Row 1 has no customer link, yet its orders must carry Omar: +964 780 000 1111 and his stored
    // 0780 000 1111 are one number, with the country code in place of the leading zero. The
    // request keeps the phone as the call wrote it.
    const Case cases[] = {
        {0, Action::takeaway, u"takeaway"_s, sara, u"0770 123 4567"_s},
        {0, Action::delivery, u"delivery"_s, sara, u"0770 123 4567"_s},
        {1, Action::takeaway, u"takeaway"_s, omar, u"+964 780 000 1111"_s},
        {1, Action::delivery, u"delivery"_s, omar, u"+964 780 000 1111"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderType.toStdString() + " from row " + std::to_string(c.row));
        clickCallAction(tab, c.row, c.action);
        ASSERT_TRUE(test::waitFor([] { return pendingPosOpenRequest().value().has_value(); }));
        // Taking the request also clears it, so the wait in the next case cannot be met by this
        // one.
        const PosOpenRequest request = *takePendingPosOpenRequest();
        EXPECT_EQ(request.orderType, c.orderType);
        ASSERT_TRUE(request.customer);
        EXPECT_EQ(request.customer->id, c.customerId);
        EXPECT_EQ(request.phone, c.phone);
    }
}

TEST_F(OrdersViewTest, InArabicACallsCallerIsWrittenBesideItsIconAtTheRight)
{
    test::useLook(ThemeBrightness::light, u"ar"_s);
    insertCall(u"0770 123 4567"_s, insertCustomer(u"Sara"_s, u"0770 123 4567"_s),
        QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC));
    OrdersView* view = showBoard();
    controller().setTab(2);
    test::drainEvents();
    CallsTab* tab = view->callsTab();
    ASSERT_EQ(tab->rows().rowCount(), 1);
    const QRect card = callCard(tab, 0);
    // The buttons are at the left; the name ends just before the round icon at the right.
    const int buttonsEnd = card.left() + tab->rows().actionsOf(0, card.width()).first().second.right();
    EXPECT_LT(buttonsEnd, card.center().x());
    const QImage shot = tab->body()->list()->view()->viewport()->grab().toImage();
    // Looks for a dark pixel in the band 12 to 28 pixels below the card's top, where the name is
    // written. A grey below 100 of 255 counts as ink, which suits dark text on the light theme.
    const auto inkBetween = [&](int fromX, int toX) {
        for (int y = card.top() + 12; y <= card.top() + 28; ++y) {
            for (int x = fromX; x <= toX; ++x) {
                if (qGray(shot.pixel(x, y)) < 100) {
                    return true;
                }
            }
        }
        return false;
    };
    // The last 60 pixels are left to the icon, so the name has to show in the 60 before them; the
    // stretch from 8 to 80 pixels past the buttons must be blank, or the name would be at the
    // wrong side.
    EXPECT_TRUE(inkBetween(card.right() - 120, card.right() - 60));
    EXPECT_FALSE(inkBetween(buttonsEnd + 8, buttonsEnd + 80));
}

TEST_F(OrdersViewTest, TheCallsPagerShowsFromTwoPagesAndAReloadPastTheLastPageShowsTheLastOne)
{
    const QDateTime at(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    // One full page, a second apart; the calls added later are all older, so these 50 stay on page
    // 1 through both deletions below.
    for (int i = 0; i < 50; ++i) {
        insertCall(u"0770 000 %1"_s.arg(1000 + i), std::nullopt, at.addSecs(i));
    }
    OrdersView* view = showBoard();
    controller().setTab(2);
    test::drainEvents();
    CallsTab* tab = view->callsTab();
    PaginationBar* pager = tab->body()->pagination();
    EXPECT_EQ(tab->rows().rowCount(), 50);
    EXPECT_FALSE(pager->isVisibleTo(view));

    // 120 calls: three pages, the last of 20, the oldest.
    for (int i = 0; i < 70; ++i) {
        insertCall(u"0770 000 %1"_s.arg(2000 + i), std::nullopt, at.addSecs(-1 - i));
    }
    // Pages count from 1: with 50 to a page, calls 101 to 120 are on page 3.
    test::await(controller().loadCallsPage(3));
    test::drainEvents();
    EXPECT_TRUE(pager->isVisibleTo(view));
    EXPECT_EQ(pager->pageText(), u"Page 3 of 3"_s);
    EXPECT_EQ(tab->rows().rowCount(), 20);

    // The 40 oldest go: the reload of page 3 shows the last page left.
    exec(u"DELETE FROM call_logs WHERE id IN (SELECT id FROM call_logs ORDER BY created_at LIMIT 40)"_s);
    test::await(controller().load());
    test::drainEvents();
    // 80 calls are left, so page 3 is gone and the controller falls back to 2. Its 30 rows are the
    // older calls with i from 0 to 29, and the newest of those ends in 2000.
    EXPECT_EQ(controller().callsPage.value(), 2);
    EXPECT_EQ(controller().callsTotal.value(), 80);
    EXPECT_EQ(pager->pageText(), u"Page 2 of 2"_s);
    EXPECT_EQ(tab->rows().rowCount(), 30);
    EXPECT_EQ(tab->rows().calls().first().phone, u"0770 000 2000"_s);

    // Back to one page: no pager.
    exec(u"DELETE FROM call_logs WHERE id IN (SELECT id FROM call_logs ORDER BY created_at LIMIT 30)"_s);
    test::await(controller().load());
    test::drainEvents();
    EXPECT_EQ(controller().callsPage.value(), 1);
    EXPECT_EQ(tab->rows().rowCount(), 50);
    EXPECT_FALSE(pager->isVisibleTo(view));
}

TEST_F(OrdersViewTest, TheDetailDialogShowsTheDiscountOnlyAboveZeroAndSaysWhenThereAreNoLines)
{
    struct Case {
        const char* what;
        qint64 discount;
        bool lines;
    };
    const Case cases[] = {{"with a discount and lines", 250, true}, {"no discount, no lines", 0, false}};
    for (const Case& c : cases) {
        const QString id = insertBoardOrder({.status = u"closed"_s,
            .total = 1000,
            .discount = c.discount,
            .closedAt = QDateTime::currentDateTimeUtc()});
        if (c.lines) {
            insertOrderItem(id, 2);
        }
        const Order order = test::await(orders.getOrder(id, true)).value();
        auto* dialog = OrderDetailDialog::openFor(order, window());
        test::drainEvents();
        // No label exists at all for a zero discount, hence the check before reading its text.
        EXPECT_EQ(dialog->discountLabel() != nullptr, c.discount > 0) << c.what;
        if (dialog->discountLabel()) {
            EXPECT_EQ(dialog->discountLabel()->text(), u"-"_s + formatMoney(c.discount));
        }
        // The helper adds one line; its 2 is not a number of lines.
        EXPECT_EQ(dialog->lineRows(), c.lines ? 1 : 0) << c.what;
        EXPECT_TRUE(dialog->factTexts().last().startsWith(u"Paid"_s)) << c.what;
        dialog->closeButton()->click();
        test::drainEvents();
        EXPECT_FALSE(openDialog<OrderDetailDialog>()) << c.what;
    }
}

} // namespace
} // namespace zavod

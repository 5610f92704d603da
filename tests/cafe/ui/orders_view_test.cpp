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
#include "orders_ui_fixture.h"

#include <QAbstractButton>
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
        takePendingPosOpenRequest();
        OrdersUiTest::TearDown();
    }

    // Clicks the list's first card at `point` relative to the card.
    static void clickFirstCard(OrdersTabList* list, const QPoint& point)
    {
        QListView* view = list->view();
        const QModelIndex first = view->model()->index(0, 0);
        const QRect card = OrdersTabList::cardRect(view->visualRect(first), 0, view->model()->rowCount());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, card.topLeft() + point);
        test::drainEvents();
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
    reasonAnswer = u"Changed mind"_s;
    menu->actions().first()->trigger();
    ASSERT_TRUE(test::waitFor([&] { return orderStatus(id) == u"cancelled"_s; }));
    menu->close();

    // A tap anywhere else on the card opens the order's details.
    settle();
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
    Q_EMIT tab->searchField()->searchChanged(u"alia"_s);
    test::drainEvents();
    EXPECT_EQ(tab->rows().rowCount(), 1);
    tab->searchField()->setText(u"nobody"_s);
    Q_EMIT tab->searchField()->searchChanged(u"nobody"_s);
    test::drainEvents();
    EXPECT_TRUE(tab->body()->showsEmptyState());
    EXPECT_EQ(tab->body()->emptyState()->title(), u"No open orders"_s);
    EXPECT_EQ(view->tabs()->segment(0)->text(), u"Open (3)"_s);
    EXPECT_EQ(tab->typeChip(2)->text(), u"Takeaway \u00B7 2"_s);
}

TEST_F(OrdersViewTest, TheHistoryPagerShowsOnlyPastFiftyAndTheCallsTabStartsEmpty)
{
    for (int i = 0; i < 50; ++i) {
        insertBoardOrder({.status = u"closed"_s});
    }
    OrdersView* view = showBoard();
    controller().setTab(1);
    test::drainEvents();
    EXPECT_EQ(view->currentTab(), view->historyTab());
    EXPECT_FALSE(view->historyTab()->body()->pagination()->isVisibleTo(view));
    insertBoardOrder({.status = u"cancelled"_s});
    test::await(controller().load());
    test::drainEvents();
    EXPECT_TRUE(view->historyTab()->body()->pagination()->isVisibleTo(view));
    EXPECT_EQ(view->historyTab()->body()->pagination()->pageText(), u"Page 1 of 2"_s);

    test::await(controller().setHistoryStatus(u"cancelled"_s));
    test::await(controller().setHistorySearch(u"nothing like it"_s));
    test::drainEvents();
    EXPECT_TRUE(view->historyTab()->body()->showsEmptyState());
    EXPECT_EQ(view->historyTab()->body()->emptyState()->title(), u"No orders found"_s);

    view->tabs()->segment(2)->click();
    test::drainEvents();
    EXPECT_EQ(controller().tab.value(), 2);
    EXPECT_EQ(view->currentTab(), view->callsTab());
    EXPECT_TRUE(view->callsTab()->body()->showsEmptyState());
    EXPECT_EQ(view->callsTab()->body()->emptyState()->title(), u"No calls yet"_s);
    EXPECT_FALSE(view->callsTab()->body()->emptyState()->message().isEmpty());
    EXPECT_FALSE(view->callsTab()->body()->pagination()->isVisibleTo(view));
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
        EXPECT_EQ(dialog->discountLabel() != nullptr, c.discount > 0) << c.what;
        if (dialog->discountLabel()) {
            EXPECT_EQ(dialog->discountLabel()->text(), u"-"_s + formatMoney(c.discount));
        }
        EXPECT_EQ(dialog->lineRows(), c.lines ? 1 : 0) << c.what;
        EXPECT_TRUE(dialog->factTexts().last().startsWith(u"Paid"_s)) << c.what;
        dialog->closeButton()->click();
        test::drainEvents();
        EXPECT_FALSE(openDialog<OrderDetailDialog>()) << c.what;
    }
}

} // namespace
} // namespace zavod

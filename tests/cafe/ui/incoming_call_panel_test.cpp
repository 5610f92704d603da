#include "cafe/incoming_call_controller.h"
#include "cafe/incoming_call_service.h"
#include "cafe/ui/incoming_call_panel.h"
#include "cafe/ui/incoming_call_widgets.h"
#include "core/service_registry.h"
#include "core/ui/scroll_panel.h"
#include "orders_ui_fixture.h"
#include "platform/fake_alert_sound.h"
#include "platform/ui/qt_window_control.h"
#include "support/wait_for.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The popup as the program shows it over its smallest window, with the call service and the
// controller registered as start-up registers them; only the sound is a fake.
class IncomingCallPanelTest : public test::OrdersUiTest {
protected:
    static constexpr QSize kSmallest{1024, 700};

    void SetUp() override
    {
        OrdersUiTest::SetUp();
        resizeWindow(kSmallest);
        auto service = std::make_shared<IncomingCallService>();
        test::await(service->init());
        services().registerPermanent(service);
        auto made = std::make_shared<IncomingCallController>(std::make_shared<FakeAlertSound>(),
            std::make_shared<QtWindowControl>(window()), std::make_shared<QtIncomingCallPopupHost>(window()));
        calls = made.get();
        test::await(made->init());
        services().registerPermanent(made);
    }
    void TearDown() override
    {
        // Ends the popup loop before the window goes.
        calls->recentCalls = QList<IncomingCall>();
        for (int round = 0; round < 10 && calls->isPresenting(); ++round) {
            calls->advanceOrClose();
            test::drainEvents();
        }
        takePendingPosOpenRequest();
        OrdersUiTest::TearDown();
    }

    QString reported(const QString& phone)
    {
        const QString id = test::await(reportIncomingCall(std::nullopt, std::nullopt, phone));
        test::drainEvents();
        return id;
    }
    IncomingCallPanel* shownPanel() const
    {
        IncomingCallPanel* panel = window()->findChild<IncomingCallPanel*>();
        return panel && panel->isVisible() ? panel : nullptr;
    }
    QString status(const QString& id)
    {
        return rows(u"SELECT status FROM call_logs WHERE id = ?"_s, {id})
            .value(0)
            .value(u"status"_s)
            .toString();
    }

    // The widgets of that kind the popup shows now (a redraw leaves the old ones for deletion).
    template <typename T> static int shownOf(IncomingCallPanel* panel)
    {
        int count = 0;
        for (T* widget : panel->findChildren<T*>()) {
            count += widget->isVisibleTo(panel) ? 1 : 0;
        }
        return count;
    }

    IncomingCallController* calls = nullptr;
};

TEST_F(IncomingCallPanelTest, ALongCallFitsTheSmallestWindowAndEscapeGoesToTheNextWaitingCall)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    for (int i = 1; i <= 9; ++i) {
        insertBoardOrder({.orderNo = u"ORD-20260101-%1"_s.arg(i, 4, 10, QChar(u'0')),
            .orderType = u"delivery"_s,
            .customerId = sara});
    }
    const QString first = reported(u"0770 123 4567"_s);
    const QString second = reported(u"0780 000 1111"_s);
    ASSERT_TRUE(test::waitFor([this] { return shownPanel() != nullptr; }));
    IncomingCallPanel* panel = shownPanel();
    ASSERT_TRUE(test::waitFor([&] { return shownOf<CallOpenOrderTile>(panel) == 9; }));
    test::drainEvents();

    // Nine open orders are taller than the window leaves: the body scrolls instead.
    EXPECT_LE(panel->height(), kSmallest.height() - IncomingCallPanel::kWindowMargin);
    ScrollPanel* body = nullptr;
    for (ScrollPanel* scroll : panel->findChildren<ScrollPanel*>(u"incomingCallBody"_s)) {
        body = scroll->isVisibleTo(panel) ? scroll : body;
    }
    ASSERT_TRUE(body);
    EXPECT_LT(body->height(), body->widget()->sizeHint().height());
    EXPECT_EQ(shownOf<CallActionButton>(panel), 4); // dismiss, history, takeaway, delivery

    // Escape is the close button: the waiting call comes next in the same popup.
    QTest::keyClick(panel, Qt::Key_Escape);
    test::drainEvents();
    ASSERT_TRUE(calls->current.value());
    EXPECT_EQ(calls->current.value()->id, second);
    EXPECT_TRUE(calls->recentCalls.value().isEmpty());
    EXPECT_EQ(shownPanel(), panel);
    ASSERT_TRUE(test::waitFor([&] { return shownOf<CallOpenOrderTile>(panel) == 0; }));
    EXPECT_EQ(shownOf<NewCallerForm>(panel), 1);

    // With none waiting it closes the popup.
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([this] { return !calls->isPresenting() && shownPanel() == nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return status(second) == u"dismissed"_s; }));
    EXPECT_EQ(status(first), u"dismissed"_s);
}

} // namespace
} // namespace zavod

/*
 * Checks the waiters page against window width, permission, number of waiters and phones coming
 * and going. Waiters and the session are set up before showScreen, because the page loads once
 * there; rows inserted later need a reload of the controller. Phone presence is the exception, as
 * it must reach the cards from the fake server without one.
 */
#include "cafe/ui/waiter_card.h"
#include "cafe/ui/waiter_connect_info_bar.h"
#include "cafe/ui/waiters_list.h"
#include "cafe/ui/waiters_view.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "waiters_ui_fixture.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class WaitersViewTest : public test::WaitersUiTest { };

TEST_F(WaitersViewTest, TheConnectButtonIsLabelledFromTwelveHundredPixelsAndAnIconBelow)
{
    struct Case {
        int width;
        bool labelled;
    };
    // The two widths sit on either side of the limit: 1200 still has room for the labelled button,
    // and 1199 is the first width with the icon.
    for (const Case c : {Case{1200, true}, Case{1199, false}}) {
        SCOPED_TRACE(c.width);
        // Each pass needs its own window and page. The controller is closed in between, since
        // showScreen opens it again.
        resizeWindow(QSize(c.width, 800));
        controller().close();
        WaitersView* view = showScreen();
        EXPECT_EQ(view->connectButton()->isVisible(), c.labelled);
        EXPECT_EQ(view->connectIconButton()->isVisible(), !c.labelled);
        // Both buttons keep their text whichever one is visible, so these checks hold at either
        // width.
        EXPECT_EQ(view->connectButton()->text(), u"Connect a phone"_s);
        EXPECT_EQ(view->connectIconButton()->toolTip(), u"Connect a phone"_s);
        EXPECT_TRUE(view->newWaiterButton()->isVisible());
        EXPECT_TRUE(view->showsScreen());
        // No fake server is started in this test, so the bar shows its text for a missing server.
        EXPECT_EQ(view->infoBar()->text(), trKey(u"waiters.connectInfoNoServer"_s));
    }
}

TEST_F(WaitersViewTest, WithoutManageWaitersOnlyTheNoticeShows)
{
    // The session changes before the page is built, so the page has to start out restricted rather
    // than switch later.
    signInAsCashier();
    WaitersView* view = showScreen();
    EXPECT_FALSE(view->showsScreen());
    EXPECT_TRUE(view->restrictedNotice()->isVisible());
    EXPECT_EQ(view->restrictedNotice()->title(), u"Only a manager can manage waiter accounts."_s);
    EXPECT_FALSE(view->connectButton()->isVisible());
    EXPECT_FALSE(view->connectIconButton()->isVisible());
    EXPECT_FALSE(view->newWaiterButton()->isVisible());
}

TEST_F(WaitersViewTest, APagerShowsOnlyPastFiftyWaiters)
{
    // Numbers are padded to two digits, w00 to w49, which makes exactly fifty waiters: a full page
    // that needs no pager.
    for (int i = 0; i < 50; ++i) {
        insertWaiter(u"w%1"_s.arg(i, 2, 10, QChar(u'0')), u"Waiter %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    WaitersView* view = showScreen();
    EXPECT_EQ(view->list()->cards().size(), 50);
    EXPECT_FALSE(view->pagination()->isVisible());

    // The 51st waiter starts a second page. It goes straight into the store, so the controller
    // learns of it only through the reload.
    insertWaiter(u"w50"_s, u"Waiter 50"_s);
    test::await(controller().reload());
    ASSERT_TRUE(test::waitFor([view] { return view->pagination()->isVisible(); }));
    EXPECT_EQ(view->pagination()->pageText(), u"Page 1 of 2"_s);
}

TEST_F(WaitersViewTest, ADisabledCardIsFadedAndPhonesChangeTheCardWithoutAReload)
{
    test::FakeLanServer& server = startFakeServer();
    // The stored sign-in time feeds the "Last sign-in" tooltip checked at the end, once Sara is
    // offline.
    const Waiter sara = insertWaiter(u"sara"_s, u"Sara"_s, true, std::nullopt, u"2026-03-04T17:05:00.000Z"_s);
    const Waiter omar = insertWaiter(u"omar"_s, u"Omar"_s, false);
    controller().showDisabled = true;
    WaitersView* view = showScreen();
    // Stops the test when the card is missing, since the next line dereferences it.
    ASSERT_NE(view->list()->cardOf(omar.id), nullptr);
    EXPECT_DOUBLE_EQ(view->list()->cardOf(omar.id)->opacity(), WaiterCard::kDisabledOpacity);
    EXPECT_DOUBLE_EQ(view->list()->cardOf(sara.id)->opacity(), 1.0);

    server.connectPhone(sara.id, u"192.168.1.20"_s);
    server.connectPhone(sara.id, u"192.168.1.21"_s);
    // The card is looked up on each try and tested for null, so the wait does not rely on one
    // widget staying in place. Two phones on one account must be counted as two devices.
    ASSERT_TRUE(test::waitFor([&] {
        const WaiterCard* card = view->list()->cardOf(sara.id);
        return card && card->presenceLabel()->text() == u"2 device(s) online"_s;
    }));
    EXPECT_TRUE(view->list()->cardOf(sara.id)->content().online);

    // Replacing the whole list drops both phones at once. Nothing here reloads the controller, so
    // the card must follow the server's list alone.
    server.connectedPhones = QList<ConnectedPhone>();
    ASSERT_TRUE(test::waitFor([&] {
        const WaiterCard* card = view->list()->cardOf(sara.id);
        return card && card->presenceLabel()->text() == u"Offline"_s;
    }));
    // Only the start of the tooltip is compared, which leaves the way the time is written out of
    // the test.
    EXPECT_TRUE(view->list()->cardOf(sara.id)->presenceLabel()->toolTip().startsWith(u"Last sign-in "_s));
}

} // namespace
} // namespace zavod

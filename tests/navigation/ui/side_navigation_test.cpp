/*
 * Drives the side panel of real screens through the router and checks what it lists, what its
 * entries do and how its width behaves. A test signs a user in, opens a route with openOnly and
 * reads the panel from the returned layout, or from page() once navigation has replaced the
 * screen. The collapsed flag and the remembered scroll position are static in SideNavigation, so
 * they outlive a single panel, and several tests compare one screen with the next through them.
 * Animations are moved by setting their time, not by waiting.
 */
#include "core/router.h"
#include "core/service_registry.h"
#include "data/business_mode_service.h"
#include "nav_fixture.h"
#include "navigation/ui/side_nav_tile.h"
#include "navigation/ui/side_navigation.h"
#include "users/audit_service.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SideNavigationTest : public test::NavTest {
protected:
    // The default serves the tests that use this class directly; WithoutBusinessModeTest passes
    // false, and the value goes unchanged to NavTest.
    explicit SideNavigationTest(bool withBusinessMode = true)
        : NavTest(withBusinessMode)
    {
    }

    // Keeps the order of the tiles, so a comparison with a list checks the order as well as the
    // content.
    static QStringList tileRoutes(const SideNavigation* panel)
    {
        QStringList routes;
        for (const SideNavTile* tile : panel->tiles()) {
            routes << tile->item().route;
        }
        return routes;
    }

    // Null means that the panel has no such entry, which the cashier test uses as its proof.
    // Callers that click the result need a route that the signed-in role has in its list.
    static SideNavTile* tileFor(const SideNavigation* panel, const QString& route)
    {
        for (SideNavTile* tile : panel->tiles()) {
            if (tile->item().route == route) {
                return tile;
            }
        }
        return nullptr;
    }

    // Looks the button up by object name at the time of the call. The panel has an expand or a
    // collapse button depending on its form, so a pointer should not be kept across a change of
    // form.
    static QAbstractButton* button(const QWidget* panel, const char* name)
    {
        return panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // The dashboard with the products screen pushed over it.
    void openProductsOverDashboard()
    {
        // openOnly leaves one entry on the stack and go() pushes on top of it, hence the two
        // entries asserted below.
        openOnly(u"/dashboard"_s);
        router().go(u"/products"_s);
        test::drainEvents();
        ASSERT_EQ(router().stack().size(), 2);
    }

    // Returns the first QPropertyAnimation among the descendants, so it relies on the width
    // animation being the one that is found.
    static QPropertyAnimation* widthAnimation(const SideNavigation* panel)
    {
        return panel->findChild<QPropertyAnimation*>();
    }

    // Lets a started width animation run to its end.
    static void finishAnimation(SideNavigation* panel)
    {
        QPropertyAnimation* animation = widthAnimation(panel);
        // Reaching the full duration sets the end value and stops the animation, so a test need
        // not wait for it in real time.
        animation->setCurrentTime(animation->duration());
        test::drainEvents();
    }
};

TEST_F(SideNavigationTest, ListsTheScreensOfTheSignedInUserAndFollowsTheBusinessMode)
{
    signInAs(UserRole::owner);
    MainLayout* layout = openOnly(u"/dashboard"_s);
    ASSERT_NE(layout, nullptr);
    SideNavigation* panel = layout->navigation();
    // 18 entries with the restaurant mode and 15 without: the difference is tables, orders and
    // waiters. The two labels checked by index also pin where such entries stand in the list.
    ASSERT_EQ(panel->tiles().size(), 18);
    EXPECT_EQ(panel->tiles()[2]->label(), u"Tables"_s);
    EXPECT_EQ(panel->tiles()[15]->label(), u"Waiters"_s);

    // A settings change to the business mode shows on the open screen at once.
    setBusinessMode(u"retail"_s);
    // The panel pointer is the one from before the change, so the list has to be rebuilt in place
    // and not by opening a new screen.
    EXPECT_EQ(panel->tiles().size(), 15);
    EXPECT_FALSE(tileRoutes(panel).contains(u"/tables"_s));
    setBusinessMode(u"restaurant"_s);
    EXPECT_EQ(panel->tiles().size(), 18);
}

// A class of its own because TEST_F constructs its fixture without arguments, so the flag can't be
// passed from the test itself.
class WithoutBusinessModeTest : public SideNavigationTest {
protected:
    WithoutBusinessModeTest()
        : SideNavigationTest(false)
    {
    }
};

TEST_F(WithoutBusinessModeTest, TheCafeScreensAreHiddenWhateverTheRole)
{
    for (UserRole role : {UserRole::owner, UserRole::cashier}) {
        signInAs(role);
        const QStringList routes = tileRoutes(openOnly(u"/pos"_s)->navigation());
        // The owner goes from 18 entries to 15. The cashier has five with the business mode and
        // loses tables and orders, which leaves 3; waiters is not in that list to begin with.
        EXPECT_EQ(routes.size(), role == UserRole::owner ? 15 : 3) << userRoleName(role).toStdString();
        for (const char* cafeRoute : {"/tables", "/orders", "/waiters"}) {
            EXPECT_FALSE(routes.contains(QString::fromLatin1(cafeRoute))) << cafeRoute;
        }
        // Both roles run in one application, so the first session is ended before the second user
        // signs in.
        test::await(session().logout());
    }
}

TEST_F(SideNavigationTest, ACashierSeesTheTillScreensOnly)
{
    signInAs(UserRole::cashier);
    const MainLayout* layout = openOnly(u"/pos"_s);
    // The whole list is compared, so an extra or a moved entry fails the test just as a missing
    // one does.
    EXPECT_EQ(tileRoutes(layout->navigation()),
        (QStringList{u"/pos"_s, u"/tables"_s, u"/orders"_s, u"/sales-history"_s, u"/shifts"_s}));
    EXPECT_NE(layout->navigation()->findChild<QWidget*>(u"sideNavUserName"_s), nullptr);
}

TEST_F(SideNavigationTest, HighlightsTheScreensOwnRouteOnly)
{
    signInAs(UserRole::owner);
    const SideNavigation* panel = openOnly(u"/products"_s)->navigation();
    // Gathers the selected routes instead of asking one tile, so that a second highlighted entry
    // is noticed too.
    QStringList selected;
    for (const SideNavTile* tile : panel->tiles()) {
        if (tile->isSelected()) {
            selected << tile->item().route;
        }
    }
    EXPECT_EQ(selected, QStringList{u"/products"_s});
}

TEST_F(SideNavigationTest, ChoosingAnEntryReplacesTheScreenAndBackDoesNotReturnToIt)
{
    signInAs(UserRole::owner);
    openProductsOverDashboard();

    // The click swaps the top of the stack: products over dashboard becomes customers over
    // dashboard, and the size stays 2.
    QTest::mouseClick(tileFor(page()->navigation(), u"/customers"_s), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(router().currentPath(), u"/customers"_s);
    ASSERT_EQ(router().stack().size(), 2);
    EXPECT_EQ(page()->title(), u"Customers"_s);
    // Had the click pushed a third entry, this step would land on products and not on the
    // dashboard.
    router().back();
    EXPECT_EQ(router().currentPath(), u"/dashboard"_s);
}

TEST_F(SideNavigationTest, TheNextScreenKeepsTheListScrolledAndTheSelectedEntryInView)
{
    signInAs(UserRole::owner);
    window().resize(1024, 480); // lower than the list of an owner
    openOnly(u"/dashboard"_s);
    // Maps the tile's corner into the viewport's coordinates and asks for the whole rectangle, so
    // a tile that is cut off at an edge counts as out of view.
    const auto inView = [](const SideNavigation* panel, const QString& route) {
        QScrollArea* list = panel->entryList();
        const SideNavTile* tile = tileFor(panel, route);
        const QRect shown(tile->mapTo(list->viewport(), QPoint(0, 0)), tile->size());
        return list->viewport()->rect().contains(shown);
    };
    QScrollBar* bar = page()->navigation()->entryList()->verticalScrollBar();
    // If the list fitted the window, the scroll checks below would hold without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(inView(page()->navigation(), u"/settings"_s));

    QTest::mouseClick(tileFor(page()->navigation(), u"/backup"_s), Qt::LeftButton);
    test::drainEvents();
    ASSERT_EQ(router().currentPath(), u"/backup"_s);
    const SideNavigation* next = page()->navigation();
    // This is the bar of a new panel, which would start at 0 by itself; standing at the maximum
    // shows that the offset was carried over from the previous screen.
    EXPECT_EQ(
        next->entryList()->verticalScrollBar()->value(), next->entryList()->verticalScrollBar()->maximum());
    EXPECT_TRUE(inView(next, u"/backup"_s));

    // A selected entry out of the remembered view is brought into it.
    SideNavigation::entryScroll() = 0;
    openOnly(u"/settings"_s);
    // The remembered offset was just set to 0, so a value above 0 can only come from the panel
    // scrolling to its selected entry.
    EXPECT_GT(page()->navigation()->entryList()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView(page()->navigation(), u"/settings"_s));
}

TEST_F(SideNavigationTest, EnterOnAFocusedEntryOpensIt)
{
    signInAs(UserRole::owner);
    openOnly(u"/dashboard"_s);
    SideNavTile* tile = tileFor(page()->navigation(), u"/customers"_s);
    // Gives the tile the focus as the Tab key would, so the key press below stands for opening an
    // entry by keyboard alone.
    tile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(router().currentPath(), u"/customers"_s);
}

TEST_F(SideNavigationTest, TheUserBlockOpensTheUsersScreenWithTheOwnAccountCard)
{
    signInAs(UserRole::cashier);
    openOnly(u"/pos"_s);
    EXPECT_EQ(tileFor(page()->navigation(), u"/users"_s), nullptr) << "no entry for a cashier";
    QWidget* block = page()->navigation()->findChild<QWidget*>(u"sideNavUser"_s);
    ASSERT_NE(block, nullptr);
    // Without a position QTest would click the centre of the widget; this click lands 20 pixels
    // from the left edge at half the height.
    QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(20, block->height() / 2));
    test::drainEvents();
    EXPECT_EQ(router().currentPath(), u"/users"_s);
}

TEST_F(SideNavigationTest, TappingTheCurrentEntryDoesNothing)
{
    signInAs(UserRole::owner);
    MainLayout* before = openOnly(u"/reports"_s);
    // Opening the same route again in place would leave the path and the stack size as they are,
    // so the scope and the page pointer are compared as well.
    const QString scope = router().current()->scope;
    QTest::mouseClick(tileFor(before->navigation(), u"/reports"_s), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(page(), before);
    EXPECT_EQ(router().stack().size(), 1);
    EXPECT_EQ(router().current()->scope, scope);
}

TEST_F(SideNavigationTest, CollapseIsOneFlagForEveryScreenAndStartsExpanded)
{
    signInAs(UserRole::owner);
    SideNavigation* panel = openOnly(u"/products"_s)->navigation();
    EXPECT_FALSE(SideNavigation::collapsed().value());
    EXPECT_EQ(panel->width(), SideNavigation::kExpandedWidth);
    EXPECT_FALSE(panel->isCompact());
    // While the panel is expanded the expand button does not exist at all, so null is the expected
    // result and not a failed lookup.
    EXPECT_EQ(button(panel, "sideNavExpand"), nullptr);

    // A second frame alive at the same time follows the same flag.
    MainLayout other(u"Other"_s, new QWidget);
    button(panel, "sideNavCollapse")->click();
    EXPECT_TRUE(SideNavigation::collapsed().value());
    // Collapsing turns the panel compact at once, before the animation has run. Expanding is
    // different: there the form changes on the way, when the width passes a limit.
    EXPECT_TRUE(panel->isCompact());
    EXPECT_TRUE(other.navigation()->isCompact());
    // Each panel has an animation of its own, so both are run to the end before the widths are
    // compared.
    finishAnimation(panel);
    finishAnimation(other.navigation());
    EXPECT_EQ(panel->width(), SideNavigation::kCollapsedWidth);
    EXPECT_EQ(other.navigation()->width(), SideNavigation::kCollapsedWidth);
    ASSERT_FALSE(panel->tiles().isEmpty());
    // The first tile stands for the others: the panel hands its compact form on to the tiles, and
    // the name of the entry is then found in the tooltip.
    EXPECT_TRUE(panel->tiles().first()->isCompact());
    EXPECT_EQ(panel->tiles().first()->toolTip(), u"Dashboard"_s);

    // The next screen opens collapsed, without animating.
    SideNavigation* next = openOnly(u"/dashboard"_s)->navigation();
    // finishAnimation is left out on purpose of the check: the width has to be final as soon as
    // the screen is open.
    EXPECT_EQ(next->width(), SideNavigation::kCollapsedWidth);
    EXPECT_TRUE(next->isCompact());
    ASSERT_NE(button(next, "sideNavExpand"), nullptr);
    EXPECT_EQ(button(next, "sideNavExpand")->toolTip(), u"Expand sidebar"_s);
    button(next, "sideNavExpand")->click();
    EXPECT_FALSE(SideNavigation::collapsed().value());
    finishAnimation(next);
    EXPECT_EQ(next->width(), SideNavigation::kExpandedWidth);
    EXPECT_FALSE(next->isCompact());
    EXPECT_EQ(button(next, "sideNavCollapse")->toolTip(), u"Collapse sidebar"_s);
}

TEST_F(SideNavigationTest, ANarrowWindowFoldsThePanelToItsRailAndAWideOneUnfoldsIt)
{
    signInAs(UserRole::owner);
    openOnly(u"/products"_s);
    // The test needs a panel that starts expanded, since folding by the window is shown as a
    // change of this flag.
    EXPECT_FALSE(SideNavigation::collapsed().value());

    // The smallest window: the rail, on this screen and the next.
    window().resize(1024, 768);
    test::drainEvents();
    EXPECT_TRUE(SideNavigation::collapsed().value());
    finishAnimation(page()->navigation());
    EXPECT_EQ(page()->navigation()->width(), SideNavigation::kCollapsedWidth);
    SideNavigation* next = openOnly(u"/customers"_s)->navigation();
    EXPECT_TRUE(next->isCompact());

    // Wide again: unfolded, as it was before.
    window().resize(1280, 800);
    test::drainEvents();
    // The window had folded the panel, so the window may unfold it. The steps further down show
    // that a collapse by the user is not undone this way.
    EXPECT_FALSE(SideNavigation::collapsed().value());
    // The unfolding is run to its end before the collapse button is looked up, because an
    // expanding panel keeps its compact form until it is wide enough.
    finishAnimation(page()->navigation());
    test::drainEvents();

    // A panel the user collapsed stays so when the window widens; one the user expanded in a
    // narrow window stays expanded until the next time it narrows.
    ASSERT_NE(button(page()->navigation(), "sideNavCollapse"), nullptr);
    button(page()->navigation(), "sideNavCollapse")->click();
    // The flag is already set when the window narrows here, so there is nothing for the window to
    // fold, and widening again must leave the panel collapsed.
    window().resize(1024, 768);
    test::drainEvents();
    window().resize(1280, 800);
    test::drainEvents();
    EXPECT_TRUE(SideNavigation::collapsed().value());
    // Clears the flag while the window is wide, so that the next resize is again a step from wide
    // to narrow with an expanded panel.
    SideNavigation::collapsed() = false;
    window().resize(1024, 768);
    test::drainEvents();
    EXPECT_TRUE(SideNavigation::collapsed().value());
    finishAnimation(page()->navigation());
    test::drainEvents();
    ASSERT_NE(button(page()->navigation(), "sideNavExpand"), nullptr);
    button(page()->navigation(), "sideNavExpand")->click();
    // Going from 1024 to 1050 does not narrow the window anew. The check fails if each resize
    // folded the panel by its width alone, without regard to what the user chose.
    window().resize(1050, 768);
    test::drainEvents();
    EXPECT_FALSE(SideNavigation::collapsed().value());
    window().resize(1280, 800);
    test::drainEvents();
    EXPECT_FALSE(SideNavigation::collapsed().value());
}

TEST_F(SideNavigationTest, ExpandingTurnsTheContentFromCompactToFullAtWidth160)
{
    signInAs(UserRole::owner);
    SideNavigation* panel = openOnly(u"/dashboard"_s)->navigation();
    // Brings the panel to the rail first, so that the expansion measured below starts from a known
    // width.
    SideNavigation::collapsed() = true;
    finishAnimation(panel);
    ASSERT_EQ(panel->width(), SideNavigation::kCollapsedWidth);

    SideNavigation::collapsed() = false;
    QPropertyAnimation* animation = widthAnimation(panel);
    ASSERT_EQ(animation->duration(), 180);
    // A paused animation is no longer moved by its timer, so draining events in the loop can't
    // advance it; from here only setCurrentTime does.
    animation->pause();
    int previousWidth = panel->width();
    int switches = 0;
    bool wasCompact = true;
    // Steps of 5 ms from 0 to 180 give 37 samples, both ends included.
    for (int ms = 0; ms <= 180; ms += 5) {
        animation->setCurrentTime(ms);
        test::drainEvents();
        const int width = panel->width();
        // Two neighbouring samples may have the same width, but the panel must not shrink while it
        // expands.
        EXPECT_GE(width, previousWidth) << ms;
        previousWidth = width;
        // Ties the form to the width at each sample and the first tile to the panel, so neither
        // may switch earlier or later than the other.
        EXPECT_EQ(panel->isCompact(), width < SideNavigation::kCompactBelowWidth) << "at " << ms << " ms";
        EXPECT_EQ(panel->tiles().first()->isCompact(), panel->isCompact()) << "at " << ms << " ms";
        // Counts the changes and not just the final form: a flicker of compact, full, compact,
        // full would give 3 where 1 is expected.
        switches += panel->isCompact() != wasCompact ? 1 : 0;
        wasCompact = panel->isCompact();
        // 90 is half of the 180 ms and a multiple of the step, so this sample is hit exactly. The
        // tolerance of 1 allows for rounding to whole pixels.
        if (ms == 90) {
            // Ease in and out: half the time is half the way.
            EXPECT_NEAR(width, (SideNavigation::kCollapsedWidth + SideNavigation::kExpandedWidth) / 2, 1);
        }
    }
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(panel->width(), SideNavigation::kExpandedWidth);
}

TEST_F(SideNavigationTest, SigningOutLandsOnTheSignInScreenAloneWithoutAsking)
{
    signInAs(UserRole::manager);
    openProductsOverDashboard();

    QAbstractButton* signOut = button(page()->navigation(), "sideNavSignOut");
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->toolTip(), u"Logout"_s);
    QTest::mouseClick(signOut, Qt::LeftButton);
    // Signing out goes on after the click has returned, so the route is polled and not read once.
    EXPECT_TRUE(test::waitFor([this] { return router().currentPath() == u"/login"_s; }));
    EXPECT_EQ(router().currentPath(), u"/login"_s);
    // One entry means that both screens opened before are gone and back has nothing to return to.
    EXPECT_EQ(router().stack().size(), 1);
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_EQ(page(), nullptr);
    // A confirmation would show up as a visible top-level QDialog; hidden dialogs are passed over,
    // since they ask nothing.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<QDialog*>(top) && top->isVisible()) << "a dialog asked something";
    }
    const auto logouts
        = test::await(services().get<AuditService>().repository().query({.action = u"user.logout"_s}));
    // Exactly one audit entry shows that the click ended the session once and that the logout was
    // recorded.
    EXPECT_EQ(logouts.total, 1);
}

TEST_F(SideNavigationTest, WithNobodySignedInThePanelShowsNoEntriesAndNoUser)
{
    signInAs(UserRole::owner);
    SideNavigation* panel = openOnly(u"/dashboard"_s)->navigation();
    // The entries and the user block are asserted first, so that their absence later is known to
    // come from the logout.
    ASSERT_FALSE(panel->tiles().isEmpty());
    ASSERT_NE(panel->findChild<QWidget*>(u"sideNavUser"_s), nullptr);

    // The moment between the session clearing and the sign-in screen replacing this one.
    test::await(session().logout());
    test::drainEvents();
    // The session was ended directly and not by the panel's button, so this screen is still open
    // and the same panel has to empty itself.
    EXPECT_TRUE(panel->tiles().isEmpty());
    EXPECT_EQ(panel->findChild<QWidget*>(u"sideNavUser"_s), nullptr);
    EXPECT_EQ(panel->findChild<QAbstractButton*>(u"sideNavSignOut"_s), nullptr);
}

} // namespace
} // namespace zavod

/*
 * Checks the alert about expired and soon-to-expire products at three levels. The dialog is built
 * directly from counts and callbacks to test its buttons and wording, an ExpiryAlertHost is given
 * an already loaded DashboardExpiry, and the whole dashboard page is opened to see the alert
 * arrive by itself. In the last two, loading raises expiryAlertRequested and the dialog follows
 * from the event loop, so the tests wait for it instead of expecting it at once. Permissions,
 * business mode and the current route then decide what the alert offers and does.
 */
#include "core/router.h"
#include "core/ui/app_button.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/ui/dashboard_body.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/expiry_alert_dialog.h"
#include "dashboard/ui/expiry_alert_host.h"
#include "dashboard/ui/expiry_section.h"
#include "dashboard_ui_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using ExpiryAlertTest = test::DashboardUiTest;

// The counts and the two view flags are the input, the last two fields the expected buttons. A
// button needs both a non-zero count and an action, so the cases vary them separately.
struct ButtonCase {
    const char* what;
    int expired;
    int expiring;
    bool viewExpired;
    bool viewSoon;
    std::optional<AppButtonVariant> soonButton; // none: not shown
    bool expiredButton;
};

// GoogleTest finds this overload through the namespace of ButtonCase and prints the case's name in
// a failure instead of its raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.what;
}

class ExpiryAlertButtons : public test::DashboardUiTest, public ::testing::WithParamInterface<ButtonCase> { };

TEST_P(ExpiryAlertButtons, ViewSoonIsFilledUnlessViewExpiredStandsBesideIt)
{
    const ButtonCase& c = GetParam();
    // The order is expired count, expiring count, days, then the two actions, which start out
    // empty and are filled in below if the case asks for them.
    ExpiryAlertDialog::Content content{c.expired, c.expiring, 30, {}, {}};
    if (c.viewExpired) {
        content.viewExpired = [] {};
    }
    if (c.viewSoon) {
        content.viewSoon = [] {};
    }
    ExpiryAlertDialog dialog(content, window());
    ASSERT_NE(dialog.laterButton(), nullptr);
    EXPECT_EQ(dialog.laterButton()->text(), u"Later"_s);
    // Compares presence with presence, so a button that should be missing fails the test just as a
    // missing one does.
    EXPECT_EQ(dialog.viewSoonButton() != nullptr, c.soonButton.has_value());
    if (c.soonButton) {
        EXPECT_EQ(dialog.viewSoonButton()->variant(), *c.soonButton);
        EXPECT_EQ(dialog.viewSoonButton()->text(), u"View expiring soon"_s);
    }
    EXPECT_EQ(dialog.viewExpiredButton() != nullptr, c.expiredButton);
    if (c.expiredButton) {
        // Whenever it is shown, this button is the filled one; the other button's variant gives
        // way to it.
        EXPECT_EQ(dialog.viewExpiredButton()->variant(), AppButtonVariant::primary);
        EXPECT_EQ(dialog.viewExpiredButton()->text(), u"View expired"_s);
    }
}

// In "both, no view-expired action" three products have expired, but without an action there is no
// expired button, so the soon button is primary again. In "only expired" the soon action is set,
// yet a count of 0 keeps its button away.
INSTANTIATE_TEST_SUITE_P(Layouts, ExpiryAlertButtons,
    ::testing::Values(ButtonCase{"only expiring", 0, 2, true, true, AppButtonVariant::primary, false},
        ButtonCase{"both", 3, 2, true, true, AppButtonVariant::secondary, true},
        ButtonCase{"both, no view-expired action", 3, 2, false, true, AppButtonVariant::primary, false},
        ButtonCase{"only expired", 3, 0, true, true, std::nullopt, true},
        ButtonCase{"no actions", 3, 2, false, false, std::nullopt, false}));

// 1 expired with 12 expiring, then 1 expiring alone, cover the singular and plural of the expiring
// line.
TEST_F(ExpiryAlertTest, LinesSumUpBothListsWithTheirPlurals)
{
    ExpiryAlertDialog both({1, 12, 14, {}, {}}, window());
    EXPECT_EQ(both.lines(),
        (QStringList{u"1 product has expired"_s, u"12 products expire within 14 days"_s,
            u"Check these products and take them off sale or discount them before they are sold."_s}));
    ExpiryAlertDialog soonOnly({0, 1, 7, {}, {}}, window());
    EXPECT_EQ(soonOnly.lines().first(), u"1 product expires within 7 days"_s);
    // With nothing expired that line is dropped, not shown as zero: the expiring line and the
    // advice remain.
    EXPECT_EQ(soonOnly.lines().size(), 2);
}

// The dashboard page raises the alert once after its first load; its view actions close it and
// open the filtered products screen, and do nothing while that screen is the current one.
TEST_F(ExpiryAlertTest, ThePageShowsTheAlertOnceAndItsActionsOpenTheProducts)
{
    // The number is days from today: -1 has already expired, 3 is still ahead, so both buttons
    // appear.
    addProduct(u"Milk"_s, -1);
    addProduct(u"Bread"_s, 3);
    DashboardView* page = newDashboardPage();
    show(page);
    ExpiryAlertDialog* alert = nullptr;
    // The predicate stores the dialog as it finds it, so `alert` is set once the wait succeeds.
    ASSERT_TRUE(test::waitFor([&] { return (alert = openDialog<ExpiryAlertDialog>()) != nullptr; }));
    // The request is already taken back while the dialog is still open, so it cannot raise a
    // second one.
    EXPECT_FALSE(lastController().expiry().expiryAlertRequested.value());
    ASSERT_NE(page->body()->expiryCard(), nullptr);
    EXPECT_EQ(page->body()->expiryCard()->expiredSection()->countText(), u"1"_s);
    ASSERT_NE(alert->viewExpiredButton(), nullptr);
    ASSERT_NE(alert->viewSoonButton(), nullptr);
    EXPECT_EQ(alert->viewSoonButton()->variant(), AppButtonVariant::secondary);

    alert->viewExpiredButton()->click();
    test::drainEvents();
    // Looked up afresh instead of through `alert`, since a closed dialog may already have been
    // deleted.
    EXPECT_EQ(openDialog<ExpiryAlertDialog>(), nullptr);
    ASSERT_EQ(router().currentPath(), u"/products"_s);
    EXPECT_EQ(router().current()->arguments, (QVariantMap{{u"expiryFilter"_s, u"expired"_s}}));

    // With the products screen current, the same action leaves the navigation alone.
    ExpiryAlertDialog again({1, 1, 30, [] { openProductsWithExpiryFilter(ExpiryFilter::expired); },
                                [] { openProductsWithExpiryFilter(ExpiryFilter::expiringSoon); }},
        window());
    // This dialog is opened by hand with the real navigation function, as the page would not raise
    // the alert again.
    again.open();
    again.viewSoonButton()->click();
    EXPECT_FALSE(again.isVisible());
    // Still dashboard and products. The filter below also stays "expired" although "expiring soon"
    // was asked for, so the route was neither pushed again nor replaced.
    EXPECT_EQ(router().stack().size(), 2);
    EXPECT_EQ(router().current()->arguments.value(u"expiryFilter"_s), u"expired"_s);

    // The same sign-in opening the dashboard again: no alert.
    router().back();
    show(newDashboardPage());
    // Gives the new page's load time to finish; without it the missing dialog would prove nothing.
    test::drainEvents();
    deliverEvents();
    EXPECT_EQ(openDialog<ExpiryAlertDialog>(), nullptr);
}

TEST_F(ExpiryAlertTest, WithoutManageProductsTheAlertHasOnlyLater)
{
    addProduct(u"Milk"_s, -1);
    test::await(session().logout());
    signInAsNew(u"carl"_s, UserRole::cashier);
    DashboardExpiry expiry;
    // Awaited before the host exists, so the host has to act on a request that was raised before
    // it was built.
    test::await(expiry.loadExpiry());
    ASSERT_TRUE(expiry.expiryAlertRequested.value());
    auto* host = new ExpiryAlertHost(expiry, new QLabel(u"body"_s));
    show(host);
    ExpiryAlertDialog* alert = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (alert = openDialog<ExpiryAlertDialog>()) != nullptr; }));
    EXPECT_EQ(alert->viewExpiredButton(), nullptr);
    EXPECT_EQ(alert->viewSoonButton(), nullptr);
    alert->laterButton()->click();
    test::drainEvents();
    EXPECT_EQ(openDialog<ExpiryAlertDialog>(), nullptr);
    EXPECT_EQ(router().currentPath(), u"/dashboard"_s);
    // Deleted while `expiry`, a local the host was built on, still exists.
    delete host;
}

TEST_F(ExpiryAlertTest, InCafeModeNeitherTheCardNorTheAlert)
{
    setMode(test::ModeService::cafe);
    addProduct(u"Milk"_s, -1);
    DashboardView* page = newDashboardPage();
    show(page);
    // Waits until the check is done, because a dialog that is merely late would otherwise pass as
    // absent.
    ASSERT_TRUE(test::waitFor([&] { return !lastController().expiry().expiryCheckPending(); }));
    test::drainEvents();
    EXPECT_EQ(page->body()->expiryCard(), nullptr);
    EXPECT_EQ(openDialog<ExpiryAlertDialog>(), nullptr);
    // The expired product was counted all the same, so card and alert are missing because of the
    // mode and not for lack of data.
    EXPECT_EQ(lastController().expiry().expiredCount.value(), 1);
}

} // namespace
} // namespace zavod

/*
 * Tests the expiry part of the dashboard: which products count as expired or expiring, when the
 * alert is raised, and how the warning period is saved. The alert depends on a key for the current
 * sign-in, which is compared with the last alerted key in a service that outlives the dashboard;
 * opening the dashboard again therefore stays quiet until someone signs in anew. Saving checks the
 * role and the limits, stores the setting and reloads the lists. The last test covers the jump to
 * the products screen with a filter set.
 */
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "dashboard/expiry_alert_memory.h"
#include "dashboard_fixture.h"
#include "data/database_service.h"
#include "data/settings_repository.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using DashboardExpiryTest = test::DashboardTest;

// Reduces products to their names in list order, so one comparison checks content and sorting
// together.
QStringList names(const QList<Product>& products)
{
    QStringList out;
    for (const Product& p : products) {
        out << p.name;
    }
    return out;
}

// Empty until an alert has been raised, which is how a test tells a withheld alert from one raised
// under a key.
std::optional<QString> lastAlertedKey()
{
    return services().get<ExpiryAlertMemory>().lastAlertedKey();
}

TEST_F(DashboardExpiryTest, LoadsTheWindowAndTheFirstFiveOfEachListWithTheirTotals)
{
    // Expired 6 is the oldest at 60 days and comes first. The list stops at five, so Expired 1
    // drops out, while the count still says 6.
    for (int i = 1; i <= 6; ++i) {
        addProduct(u"Expired %1"_s.arg(i), -10 * i);
    }
    // A product that expires today is still expiring, not expired. With a window of 7, day 7 is
    // inside and day 8 outside, and a product without a date is in neither list.
    addProduct(u"Today"_s, 0);
    addProduct(u"In 7 days"_s, 7);
    addProduct(u"In 8 days"_s, 8);
    addProduct(u"Undated"_s, std::nullopt);
    // The spaces check that a stored value is trimmed before it is read as a number.
    test::await(SettingsRepository().set(u"expiry_warning_days"_s, u" 7 "_s));

    DashboardExpiry& expiry = openDashboard();
    EXPECT_EQ(expiry.expiryWarningDays.value(), 7);
    EXPECT_EQ(expiry.expiredCount.value(), 6);
    EXPECT_EQ(names(expiry.expiredProducts.value()),
        (QStringList{u"Expired 6"_s, u"Expired 5"_s, u"Expired 4"_s, u"Expired 3"_s, u"Expired 2"_s}));
    EXPECT_EQ(expiry.expiringCount.value(), 2);
    EXPECT_EQ(names(expiry.expiringProducts.value()), (QStringList{u"Today"_s, u"In 7 days"_s}));
    EXPECT_FALSE(expiry.expiryCheckPending());
}

// One product and one shop mode. The days in expiresIn count from today, negative for the past,
// and no value means a product without an expiry date.
struct AlertCase {
    const char* what;
    test::ModeService mode;
    std::optional<int> expiresIn;
    bool alerts;
};

// GoogleTest finds this by the argument's type and prints the case by its description; without it
// a failure would show the raw bytes of the struct. It must stay in the namespace of the struct.
void PrintTo(const AlertCase& c, std::ostream* os)
{
    *os << c.what;
}

class DashboardExpiryAlert : public test::DashboardTest, public ::testing::WithParamInterface<AlertCase> { };

// Once per sign-in in retail mode: a new key alerts, the same sign-in opening the dashboard again
// does not, and signing out and in again alerts anew. Never in café mode or with nothing to show.
TEST_P(DashboardExpiryAlert, OncePerSignInInRetailModeWithSomethingToShow)
{
    const AlertCase& c = GetParam();
    setMode(c.mode);
    addProduct(u"Milk"_s, c.expiresIn);

    DashboardExpiry& first = openDashboard();
    EXPECT_FALSE(first.expiryCheckPending());
    EXPECT_EQ(first.expiryAlertRequested.value(), c.alerts);
    // The key is stored only when the alert is raised, so café mode and empty lists leave the
    // memory untouched.
    EXPECT_EQ(lastAlertedKey(), c.alerts ? std::optional<QString>(sessionIdentityKey()) : std::nullopt);
    EXPECT_TRUE(sessionIdentityKey().startsWith(session().currentUser()->id + u'|'));

    EXPECT_FALSE(openDashboard().expiryAlertRequested.value());

    const QString before = sessionIdentityKey();
    signInAgain();
    // If signing in again gave the same key, the check below could not tell a new sign-in from a
    // second visit.
    ASSERT_NE(sessionIdentityKey(), before);
    EXPECT_EQ(openDashboard().expiryAlertRequested.value(), c.alerts);
}

// The window is 30 days unless set, so 30 is the last day that alerts and 31 the first that does
// not. Without a mode service the dashboard behaves as in retail mode.
INSTANTIATE_TEST_SUITE_P(Cases, DashboardExpiryAlert,
    ::testing::Values(AlertCase{"expired, no mode service", test::ModeService::none, -1, true},
        AlertCase{"expiring today, retail", test::ModeService::retail, 0, true},
        AlertCase{"expiring at the window's end, retail", test::ModeService::retail, 30, true},
        AlertCase{"café mode with an expired product", test::ModeService::cafe, -3, false},
        AlertCase{"retail, only a product beyond the window", test::ModeService::retail, 31, false},
        AlertCase{"retail, only an undated product", test::ModeService::retail, std::nullopt, false}));

TEST_F(DashboardExpiryTest, NobodySignedInIsTheAnonymousKey)
{
    addProduct(u"Milk"_s, -1);
    // With no user there is no identity to build a key from, so a fixed one stands for everybody.
    // It alerts once and then counts as seen, like any other.
    test::await(session().logout());

    EXPECT_TRUE(openDashboard().expiryAlertRequested.value());
    EXPECT_EQ(lastAlertedKey(), u"anonymous"_s);
    EXPECT_FALSE(openDashboard().expiryAlertRequested.value());
}

TEST_F(DashboardExpiryTest, OnlyTheFirstLoadDecidesAndASaveNeverRaisesItAgain)
{
    addProduct(u"Milk"_s, -1);
    DashboardExpiry& expiry = openDashboard();
    ASSERT_TRUE(expiry.expiryAlertRequested.value());
    expiry.expiryAlertRequested = false; // as the host does before it shows the alert

    // A new sign-in while the same dashboard stays open: its later loads do not alert.
    signInAgain();
    // The new sign-in has a key that has not alerted yet, so a freshly opened dashboard would
    // raise the alert; this one has already made its decision.
    test::await(expiry.loadExpiry());
    EXPECT_FALSE(expiry.expiryAlertRequested.value());
    EXPECT_TRUE(test::await(expiry.saveExpiryWarningDays(14)));
    EXPECT_FALSE(expiry.expiryAlertRequested.value());
}

// A save that must be refused, and the key of the message that explains why. The flag cashier
// swaps the signed-in user for one without the permission.
struct RefusalCase {
    const char* what;
    bool cashier;
    int days;
    const char* messageKey;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.what;
}

class DashboardExpirySaveRefusal : public test::DashboardTest,
                                   public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(DashboardExpirySaveRefusal, SaysWhyAndChangesNothing)
{
    const RefusalCase& c = GetParam();
    if (c.cashier) {
        // The present user has to leave first, and all of this happens before the dashboard opens,
        // so the dashboard meets the cashier from the start.
        test::await(session().logout());
        signInAsNew(u"carl"_s, UserRole::cashier);
    }
    DashboardExpiry& expiry = openDashboard();
    clearNotifications();
    // Counted after any change of user, so entries written while signing in do not blur the
    // comparison at the end.
    const int audits = auditCount();
    EXPECT_FALSE(test::await(expiry.saveExpiryWarningDays(c.days)));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Expiry warnings"_s);
    EXPECT_EQ(lastNotification().message,
        trKey(QString::fromUtf8(c.messageKey), {{u"min"_s, u"1"_s}, {u"max"_s, u"365"_s}}));
    // Neither the stored value nor the one on show may move: both stay at 30.
    EXPECT_EQ(test::await(SettingsRepository().get(u"expiry_warning_days"_s)), u"30"_s);
    EXPECT_EQ(expiry.expiryWarningDays.value(), 30);
    EXPECT_EQ(auditCount(), audits);
}

// The cashier sends 30, which is within the limits, so only the role can be the reason. 0 and 366
// lie one step outside the allowed 1 to 365.
INSTANTIATE_TEST_SUITE_P(Cases, DashboardExpirySaveRefusal,
    ::testing::Values(RefusalCase{"a cashier", true, 30, "expiry.dashboard.noPermission"},
        RefusalCase{"0 days", false, 0, "expiry.dashboard.customInvalid"},
        RefusalCase{"366 days", false, 366, "expiry.dashboard.customInvalid"}));

TEST_F(DashboardExpiryTest, SaveStoresTheWindowAuditsItAndReloadsTheLists)
{
    // Twenty days is beyond the first window of 7 and within the new one of 30, so the product
    // shows up only if saving also reloads the lists.
    addProduct(u"In 20 days"_s, 20);
    test::await(SettingsRepository().set(u"expiry_warning_days"_s, u"7"_s));
    DashboardExpiry& expiry = openDashboard();
    ASSERT_EQ(expiry.expiringCount.value(), 0);
    clearNotifications();
    // Drops the events from the setup above, so the single settings event found later belongs to
    // the save.
    events.clear();

    EXPECT_TRUE(test::await(expiry.saveExpiryWarningDays(30)));
    EXPECT_EQ(test::await(SettingsRepository().get(u"expiry_warning_days"_s)), u"30"_s);
    const QList<AuditLogEntry> audits = auditRows(u"settings.update"_s);
    ASSERT_FALSE(audits.isEmpty());
    EXPECT_EQ(audits.last().details, u"Setting \"expiry_warning_days\" updated"_s);
    EXPECT_EQ(audits.last().entityId, u"expiry_warning_days"_s);
    ASSERT_EQ(eventsOf(DataDomain::settings).size(), 1);
    EXPECT_EQ(expiry.expiryWarningDays.value(), 30);
    EXPECT_EQ(expiry.expiringCount.value(), 1);
    EXPECT_EQ(names(expiry.expiringProducts.value()), QStringList{u"In 20 days"_s});
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().title, u"Expiry warnings"_s);
    EXPECT_EQ(lastNotification().message, u"Expiry warning period set to 30 days"_s);
}

TEST_F(DashboardExpiryTest, FollowsProductsStockAndSettingsChangesOnceOpened)
{
    auto owned = std::make_unique<DashboardExpiry>();
    owned->open();
    // The first load has to finish before the product is added; otherwise that load might find it
    // and the test would not show that the change was followed.
    ASSERT_TRUE(test::waitFor([&] { return !owned->expiryCheckPending(); }));
    EXPECT_EQ(owned->expiredCount.value(), 0);
    addProduct(u"Milk"_s, -2);
    deliverEvents();
    EXPECT_EQ(owned->expiredCount.value(), 1);
    test::await(SettingsRepository().set(u"expiry_warning_days"_s, u"90"_s));
    deliverEvents();
    EXPECT_EQ(owned->expiryWarningDays.value(), 90);
    owned->close();
}

TEST_F(DashboardExpiryTest, OpensTheProductsScreenFilteredUnlessItIsShown)
{
    auto router = std::make_shared<Router>(QList<RouteDefinition>{
        RouteDefinition{u"/dashboard"_s, true, 0, {}},
        RouteDefinition{u"/products"_s, true, 0, {}},
    });
    // The function under test takes no router, so it has to find this one among the services.
    services().registerPermanent(router);
    router->clearAndGo(u"/dashboard"_s);

    openProductsWithExpiryFilter(ExpiryFilter::expired);
    ASSERT_EQ(router->currentPath(), u"/products"_s);
    EXPECT_EQ(router->current()->arguments, (QVariantMap{{u"expiryFilter"_s, u"expired"_s}}));

    // The products screen is already on top, so the call neither adds an entry nor changes the
    // filter: the argument stays at expired.
    openProductsWithExpiryFilter(ExpiryFilter::expiringSoon);
    EXPECT_EQ(router->stack().size(), 2);
    EXPECT_EQ(router->current()->arguments.value(u"expiryFilter"_s), u"expired"_s);

    // Back on the dashboard the same call does navigate, and expiringSoon is passed on as the
    // shorter text soon.
    router->back();
    openProductsWithExpiryFilter(ExpiryFilter::expiringSoon);
    EXPECT_EQ(router->current()->arguments, (QVariantMap{{u"expiryFilter"_s, u"soon"_s}}));
}

} // namespace
} // namespace zavod

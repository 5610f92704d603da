/*
 * Checks which screens each role finds in the navigation and which one it lands on. Permissions
 * are passed in as a predicate, so the tests can use the real role grants or grant a single
 * permission, without a session or database. The expected routes are written out or derived from
 * the full retail list, and the comparisons cover their order as well as their content.
 */
#include "support/test_environment.h"
#include "users/navigation_items.h"
#include "users/permission.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QStringList routesOf(const QList<NavItem>& items)
{
    QStringList routes;
    for (const NavItem& item : items) {
        routes << item.route;
    }
    return routes;
}

// Puts the role grants and the table of items together, so a change to either one shows up in the
// expectations below.
QStringList visibleFor(UserRole role, bool cafe)
{
    return routesOf(visibleNavItems([role](Permission p) { return roleGrants(role, p); }, cafe));
}

// This list has to stay above kCafeAll, which copies it during static initialisation; within one
// file that runs from top to bottom.
const QStringList kRetailAll{
    u"/dashboard"_s,
    u"/pos"_s,
    u"/products"_s,
    u"/inventory"_s,
    u"/customers"_s,
    u"/suppliers"_s,
    u"/purchases"_s,
    u"/sales-history"_s,
    u"/expenses"_s,
    u"/shifts"_s,
    u"/reports"_s,
    u"/audit-logs"_s,
    u"/users"_s,
    u"/backup"_s,
    u"/settings"_s,
};
// The café screens sit after the till and after the user accounts.
const QStringList kCafeAll = [] {
    QStringList routes = kRetailAll;
    // Each insert looks up its neighbour in the list as it then stands, so the order matters:
    // "/orders" can be placed only once "/tables" is in.
    routes.insert(routes.indexOf(u"/pos"_s) + 1, u"/tables"_s);
    routes.insert(routes.indexOf(u"/tables"_s) + 1, u"/orders"_s);
    routes.insert(routes.indexOf(u"/users"_s) + 1, u"/waiters"_s);
    return routes;
}();

QStringList without(QStringList routes, const QStringList& removed)
{
    for (const QString& route : removed) {
        routes.removeAll(route);
    }
    return routes;
}

TEST(NavigationItems, EachRoleSeesItsScreensInTableOrder)
{
    // A manager misses these four screens in both modes, which leaves 11 of the 15 retail screens
    // and 14 of the 18 in café mode.
    const QStringList managerHidden{u"/audit-logs"_s, u"/users"_s, u"/backup"_s, u"/settings"_s};
    struct Case {
        UserRole role;
        bool cafe;
        QStringList expected;
    };
    const Case cases[] = {
        {UserRole::cashier, false, {u"/pos"_s, u"/sales-history"_s, u"/shifts"_s}},
        {UserRole::cashier, true, {u"/pos"_s, u"/tables"_s, u"/orders"_s, u"/sales-history"_s, u"/shifts"_s}},
        {UserRole::manager, false, without(kRetailAll, managerHidden)},
        {UserRole::manager, true, without(kCafeAll, managerHidden)},
        {UserRole::admin, false, kRetailAll},
        {UserRole::admin, true, kCafeAll},
        {UserRole::owner, false, kRetailAll},
        {UserRole::owner, true, kCafeAll},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleFor(c.role, c.cafe), c.expected)
            << userRoleName(c.role).toStdString() << (c.cafe ? " cafe" : " retail");
    }
    // Guards the expected lists themselves, since the lists for manager, admin and owner are built
    // from them: 15 screens, and 15 + 3 in café mode.
    EXPECT_EQ(kRetailAll.size(), 15);
    EXPECT_EQ(kCafeAll.size(), 18);
    // The waiters screen needs café mode as well as the permission; the same manager loses it in
    // retail mode.
    EXPECT_TRUE(visibleFor(UserRole::manager, true).contains(u"/waiters"_s));
    EXPECT_FALSE(visibleFor(UserRole::manager, false).contains(u"/waiters"_s));
}

TEST(NavigationItems, EachRoleLandsOnItsFirstScreenWhenTheDashboardIsNotAmongThem)
{
    struct Case {
        UserRole role;
        bool cafe;
        QString expected;
    };
    const Case cases[] = {
        {UserRole::cashier, false, u"/pos"_s},
        {UserRole::cashier, true, u"/pos"_s},
        {UserRole::manager, false, u"/dashboard"_s},
        {UserRole::admin, true, u"/dashboard"_s},
        {UserRole::owner, false, u"/dashboard"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            landingRoute([role = c.role](Permission p) { return roleGrants(role, p); }, c.cafe), c.expected)
            << userRoleName(c.role).toStdString();
    }
    // Builds a predicate that grants one permission, so the landing rule can be tried apart from
    // the roles.
    const auto only = [](Permission granted) { return [granted](Permission p) { return p == granted; }; };
    // When the dashboard is not visible, the first visible screen is taken. When nothing is
    // visible, the dashboard is still the answer, so the result is not empty.
    EXPECT_EQ(landingRoute(only(Permission::viewReports), false), u"/reports"_s);
    EXPECT_EQ(landingRoute(only(Permission::manageWaiters), true), u"/waiters"_s);
    EXPECT_EQ(landingRoute([](Permission) { return false; }, true), u"/dashboard"_s);
}

TEST(NavigationItems, NobodySignedInSeesNothing)
{
    // A predicate that refuses everything takes the place of a missing user. Café mode is on to
    // show that it adds no screen by itself.
    EXPECT_TRUE(visibleNavItems([](Permission) { return false; }, true).isEmpty());
}

TEST(NavigationItems, CafeScreensFollowTheTillPermissionAndTheMode)
{
    // Whoever may sell opens tables and orders; managing tables opens nothing by itself.
    const auto only = [](Permission granted) { return [granted](Permission p) { return p == granted; }; };
    EXPECT_EQ(routesOf(visibleNavItems(only(Permission::makeSale), true)),
        (QStringList{u"/pos"_s, u"/tables"_s, u"/orders"_s}));
    EXPECT_TRUE(visibleNavItems(only(Permission::manageTables), true).isEmpty());
    EXPECT_EQ(routesOf(visibleNavItems(only(Permission::manageWaiters), true)), QStringList{u"/waiters"_s});
    EXPECT_TRUE(visibleNavItems(only(Permission::manageWaiters), false).isEmpty());
}

TEST(NavigationItems, RoutesAreDistinctAndOnlyOrdersShareTheSalesHistoryIcon)
{
    QSet<QString> routes;
    // Routes are collected under their icon in table order, which is why "/orders" is expected
    // before "/sales-history" below.
    QHash<int, QStringList> byIcon;
    for (const NavItem& item : navItems()) {
        routes.insert(item.route);
        byIcon[int(item.icon)] << item.route;
    }
    EXPECT_EQ(routes.size(), navItems().size());
    // std::as_const keeps the loop from detaching the shared Qt container.
    for (const QStringList& sharing : std::as_const(byIcon)) {
        if (sharing.size() > 1) {
            EXPECT_EQ(sharing, (QStringList{u"/orders"_s, u"/sales-history"_s}));
        }
    }
    // One shared pair means one icon fewer than items: 18 items would use 17 icons. This also
    // fails if the pair stops sharing, which the loop above would not notice.
    EXPECT_EQ(byIcon.size(), navItems().size() - 1);
}

} // namespace
} // namespace zavod

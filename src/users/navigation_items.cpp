/*
 * Keeps the side navigation in one table and derives from it both what a user sees and where that
 * user lands. visibleNavItems filters the table by permission and café mode, and landingRoute
 * chooses from that filtered result, so the two cannot disagree. The permission test arrives as a
 * callback, which keeps this code independent of the session.
 */
#include "users/navigation_items.h"

namespace zavod {

using namespace Qt::StringLiterals;

// Built on the first call and shared afterwards, so the returned reference stays valid between
// calls. Row order has a second effect beyond display: a user without the dashboard lands on the
// first row they may see.
const QList<NavItem>& navItems()
{
    // Tables and orders are opened by whoever may sell; managing tables guards no entry.
    static const QList<NavItem> items{
        {u"core.nav.dashboard"_s, IconGlyph::dashboard, u"/dashboard"_s, Permission::viewDashboard, false},
        {u"core.nav.pos"_s, IconGlyph::pointOfSale, u"/pos"_s, Permission::makeSale, false},
        {u"core.nav.tables"_s, IconGlyph::table, u"/tables"_s, Permission::makeSale, true},
        {u"core.nav.orders"_s, IconGlyph::receipt, u"/orders"_s, Permission::makeSale, true},
        {u"core.nav.products"_s, IconGlyph::package, u"/products"_s, Permission::manageProducts, false},
        {u"core.nav.inventory"_s, IconGlyph::warehouse, u"/inventory"_s, Permission::manageInventory, false},
        {u"core.nav.customers"_s, IconGlyph::people, u"/customers"_s, Permission::manageCustomers, false},
        {u"core.nav.suppliers"_s, IconGlyph::truck, u"/suppliers"_s, Permission::manageSuppliers, false},
        {u"core.nav.purchases"_s, IconGlyph::shoppingBag, u"/purchases"_s, Permission::managePurchases,
            false},
        {u"core.nav.salesHistory"_s, IconGlyph::receipt, u"/sales-history"_s, Permission::viewSalesHistory,
            false},
        {u"core.nav.expenses"_s, IconGlyph::wallet, u"/expenses"_s, Permission::manageExpenses, false},
        {u"core.nav.shifts"_s, IconGlyph::clock, u"/shifts"_s, Permission::openShift, false},
        {u"core.nav.reports"_s, IconGlyph::barChart, u"/reports"_s, Permission::viewReports, false},
        {u"core.nav.auditLogs"_s, IconGlyph::clipboard, u"/audit-logs"_s, Permission::viewAuditLogs, false},
        {u"core.nav.users"_s, IconGlyph::badge, u"/users"_s, Permission::manageUsers, false},
        {u"core.nav.waiters"_s, IconGlyph::serviceBell, u"/waiters"_s, Permission::manageWaiters, true},
        {u"core.nav.backup"_s, IconGlyph::cloudUpload, u"/backup"_s, Permission::manageBackups, false},
        {u"core.nav.settings"_s, IconGlyph::settings, u"/settings"_s, Permission::manageSettings, false},
    };
    return items;
}

QList<NavItem> visibleNavItems(const std::function<bool(Permission)>& hasPermission, bool cafeFeatures)
{
    QList<NavItem> visible;
    for (const NavItem& item : navItems()) {
        // The café test runs first, so the callback is not asked about an entry the business mode
        // already hides. With a cashier's grants and café features off, "/pos", "/sales-history"
        // and "/shifts" remain; turning them on adds "/tables" and "/orders" after "/pos".
        if ((!item.cafeOnly || cafeFeatures) && hasPermission(item.permission)) {
            visible.append(item);
        }
    }
    return visible;
}

QString landingRoute(const std::function<bool(Permission)>& hasPermission, bool cafeFeatures)
{
    static const QString dashboard = u"/dashboard"_s;
    const QList<NavItem> visible = visibleNavItems(hasPermission, cafeFeatures);
    for (const NavItem& item : visible) {
        if (item.route == dashboard) {
            return dashboard;
        }
    }
    // first() requires a non-empty list, hence the check before it.
    return visible.isEmpty() ? dashboard : visible.first().route;
}

} // namespace zavod

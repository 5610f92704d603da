/*
 * Expresses what each role may do as 32-bit masks computed at compile time, with a permission's
 * enum value as its bit position. The role check tests a single bit, while the permission list and
 * the name lookup use the same numbering, so all of them depend on the declaration order of
 * Permission.
 */
#include "users/permission.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using PermissionSet = std::uint32_t;

// The shift must stay below 32; the 23 permissions occupy bits 0 to 22.
constexpr PermissionSet bit(Permission permission)
{
    return PermissionSet{1} << static_cast<int>(permission);
}

constexpr PermissionSet setOf(std::initializer_list<Permission> permissions)
{
    PermissionSet set = 0;
    for (Permission permission : permissions) {
        set |= bit(permission);
    }
    return set;
}

// Relies on manageWaiters being the last enumerator: its value is 22, so (1 << 23) - 1 sets bits 0
// to 22. allPermissions stops at the same enumerator.
constexpr PermissionSet kEverything = (PermissionSet{1} << (static_cast<int>(Permission::manageWaiters) + 1)) - 1;

constexpr PermissionSet kAdmin = kEverything;

// Defined by subtraction, 23 - 4 = 19, so a newly added permission reaches managers unless it is
// listed here. The cashier's set is the reverse and gains nothing by default.
constexpr PermissionSet kManager = kEverything
    & ~setOf({Permission::viewAuditLogs, Permission::manageUsers, Permission::manageBackups,
              Permission::manageSettings});

constexpr PermissionSet kCashier = setOf({Permission::makeSale, Permission::applyDiscount, Permission::holdOrder,
                                          Permission::viewSalesHistory, Permission::openShift,
                                          Permission::closeShift});

// Stops the build when a set changes size, so a new permission forces a decision per role. It
// compares counts only; exchanging one permission for another passes.
static_assert(std::popcount(kAdmin) == 23 && std::popcount(kManager) == 19 && std::popcount(kCashier) == 6);

} // namespace

const QList<Permission>& allPermissions()
{
    static const QList<Permission> permissions = [] {
        QList<Permission> all;
        for (int i = 0; i <= static_cast<int>(Permission::manageWaiters); ++i) {
            all << static_cast<Permission>(i);
        }
        return all;
    }();
    return permissions;
}

QString permissionName(Permission permission)
{
    // In declaration order.
    static constexpr const char16_t* kNames[] = {
        u"viewDashboard",
        u"makeSale",
        u"applyDiscount",
        u"voidSale",
        u"processReturn",
        u"holdOrder",
        u"manageProducts",
        u"manageInventory",
        u"manageCustomers",
        u"manageSuppliers",
        u"managePurchases",
        u"viewSalesHistory",
        u"manageExpenses",
        u"openShift",
        u"closeShift",
        u"viewAllShifts",
        u"viewReports",
        u"viewAuditLogs",
        u"manageUsers",
        u"manageBackups",
        u"manageSettings",
        u"manageTables",
        u"manageWaiters",
    };
    // Catches a missing or extra name, but not two names in the wrong order.
    static_assert(std::size(kNames) == static_cast<std::size_t>(Permission::manageWaiters) + 1);
    return QString::fromUtf16(kNames[static_cast<int>(permission)]);
}

bool roleGrants(UserRole role, Permission permission)
{
    switch (role) {
    case UserRole::owner:
        return true;
    case UserRole::admin:
        return (kAdmin & bit(permission)) != 0;
    case UserRole::manager:
        return (kManager & bit(permission)) != 0;
    case UserRole::cashier:
        return (kCashier & bit(permission)) != 0;
    }
    // Reached only by a role value that matches no case, which is granted nothing.
    return false;
}

} // namespace zavod

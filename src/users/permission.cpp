#include "users/permission.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using PermissionSet = std::uint32_t;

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

constexpr PermissionSet kEverything = (PermissionSet{1} << (static_cast<int>(Permission::manageWaiters) + 1)) - 1;

constexpr PermissionSet kAdmin = kEverything;

constexpr PermissionSet kManager = kEverything
    & ~setOf({Permission::viewAuditLogs, Permission::manageUsers, Permission::manageBackups,
              Permission::manageSettings});

constexpr PermissionSet kCashier = setOf({Permission::makeSale, Permission::applyDiscount, Permission::holdOrder,
                                          Permission::viewSalesHistory, Permission::openShift,
                                          Permission::closeShift});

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
    switch (permission) {
    case Permission::viewDashboard:
        return u"viewDashboard"_s;
    case Permission::makeSale:
        return u"makeSale"_s;
    case Permission::applyDiscount:
        return u"applyDiscount"_s;
    case Permission::voidSale:
        return u"voidSale"_s;
    case Permission::processReturn:
        return u"processReturn"_s;
    case Permission::holdOrder:
        return u"holdOrder"_s;
    case Permission::manageProducts:
        return u"manageProducts"_s;
    case Permission::manageInventory:
        return u"manageInventory"_s;
    case Permission::manageCustomers:
        return u"manageCustomers"_s;
    case Permission::manageSuppliers:
        return u"manageSuppliers"_s;
    case Permission::managePurchases:
        return u"managePurchases"_s;
    case Permission::viewSalesHistory:
        return u"viewSalesHistory"_s;
    case Permission::manageExpenses:
        return u"manageExpenses"_s;
    case Permission::openShift:
        return u"openShift"_s;
    case Permission::closeShift:
        return u"closeShift"_s;
    case Permission::viewAllShifts:
        return u"viewAllShifts"_s;
    case Permission::viewReports:
        return u"viewReports"_s;
    case Permission::viewAuditLogs:
        return u"viewAuditLogs"_s;
    case Permission::manageUsers:
        return u"manageUsers"_s;
    case Permission::manageBackups:
        return u"manageBackups"_s;
    case Permission::manageSettings:
        return u"manageSettings"_s;
    case Permission::manageTables:
        return u"manageTables"_s;
    case Permission::manageWaiters:
        return u"manageWaiters"_s;
    }
    return {};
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
    return false;
}

} // namespace zavod

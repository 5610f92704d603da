#pragma once

#include "users/user_role.h"

#include <QList>
#include <QString>

namespace zavod {

// What an action requires. Only roles are stored; the grants below are a constant of the program.
enum class Permission {
    viewDashboard,
    makeSale,
    applyDiscount,
    voidSale,
    processReturn,
    holdOrder,
    manageProducts,
    manageInventory,
    manageCustomers,
    manageSuppliers,
    managePurchases,
    viewSalesHistory,
    manageExpenses,
    openShift,
    closeShift,
    viewAllShifts,
    viewReports,
    viewAuditLogs,
    manageUsers,
    manageBackups,
    manageSettings,
    manageTables,
    manageWaiters,
};

// Every permission, in declaration order.
const QList<Permission>& allPermissions();

// The member name ("manageUsers"), as PermissionDeniedException shows it.
QString permissionName(Permission permission);

// Whether `role` holds `permission`. The owner holds every permission without a table entry.
bool roleGrants(UserRole role, Permission permission);

} // namespace zavod

/*
 * Converts waiter permissions between the enum, their stored names and the comma-separated text of
 * a whole set. One ordered list drives both directions: parsing searches it for a name, and
 * writing walks it so that the order of the set does not matter. A new permission therefore needs
 * an entry in the list and a case in the name switch.
 */
#include "cafe/waiter_permission.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

const QList<WaiterPermission>& allWaiterPermissions()
{
    static const QList<WaiterPermission> all = {
        WaiterPermission::openTable,
        WaiterPermission::addItems,
        WaiterPermission::editItems,
        WaiterPermission::removeItems,
        WaiterPermission::requestBill,
        WaiterPermission::transferTable,
        WaiterPermission::viewAllTables,
    };
    return all;
}

QString waiterPermissionName(WaiterPermission permission)
{
    switch (permission) {
    case WaiterPermission::openTable:
        return u"open_table"_s;
    case WaiterPermission::addItems:
        return u"add_items"_s;
    case WaiterPermission::editItems:
        return u"edit_items"_s;
    case WaiterPermission::removeItems:
        return u"remove_items"_s;
    case WaiterPermission::requestBill:
        return u"request_bill"_s;
    case WaiterPermission::transferTable:
        return u"transfer_table"_s;
    case WaiterPermission::viewAllTables:
        return u"view_all_tables"_s;
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

std::optional<WaiterPermission> parseWaiterPermission(const QString& name)
{
    for (const WaiterPermission permission : allWaiterPermissions()) {
        if (waiterPermissionName(permission) == name) {
            return permission;
        }
    }
    return std::nullopt;
}

WaiterPermissions parseWaiterPermissions(const std::optional<QString>& text)
{
    WaiterPermissions permissions;
    // "add_items, other,open_table" gives two permissions; repeated names collapse in the set, and
    // a missing text gives an empty set.
    for (const QString& piece : text.value_or(QString()).split(u',')) {
        if (const std::optional<WaiterPermission> permission = parseWaiterPermission(piece.trimmed())) {
            permissions.insert(*permission);
        }
    }
    return permissions;
}

QString waiterPermissionsText(const WaiterPermissions& permissions)
{
    QStringList names;
    // A QSet has no fixed order, so the list is walked instead: requestBill and openTable give
    // "open_table,request_bill" whichever was inserted first.
    for (const WaiterPermission permission : allWaiterPermissions()) {
        if (permissions.contains(permission)) {
            names << waiterPermissionName(permission);
        }
    }
    return names.join(u',');
}

} // namespace zavod

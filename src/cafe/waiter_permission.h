#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace zavod {

// What a waiter may do on the phone, in the canonical order of the stored text.
enum class WaiterPermission {
    openTable, // opening an order on a free table
    addItems,
    editItems,
    removeItems,
    requestBill,
    transferTable, // moving an order to another table
    viewAllTables, // working on, and taking over, orders another waiter handles
};

inline size_t qHash(WaiterPermission permission, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(permission), seed);
}

using WaiterPermissions = QSet<WaiterPermission>;

// The seven permissions in canonical order.
const QList<WaiterPermission>& allWaiterPermissions();
// "open_table", "add_items", ...
QString waiterPermissionName(WaiterPermission permission);
// Nothing for a text that is not exactly one of the seven names (letter case counts).
std::optional<WaiterPermission> parseWaiterPermission(const QString& name);

// The stored text split at ",", each piece trimmed and kept when it is exactly one of the seven
// names; other pieces are dropped. Nothing reads as "".
WaiterPermissions parseWaiterPermissions(const std::optional<QString>& text);
// The names the set holds, in canonical order, joined by "," without blanks; "" for none. Equal
// sets give equal texts, so writers compare texts to tell whether the permissions changed.
QString waiterPermissionsText(const WaiterPermissions& permissions);

} // namespace zavod

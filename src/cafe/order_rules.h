#pragma once

#include "printing/line_addon.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace zavod {

struct AddonGroup;
struct CartLine;
struct OrderItem;

// "open", "bill_requested" and "billed"; "closed" and "cancelled" are final.
bool isOrderOpenStatus(const QString& status);

// Lines of one order with equal keys (and equal unit prices) merge when added: product id, "|",
// variant id, "|", `lineAddonsKey`, "|", the notes trimmed and lower-cased ("" for none).
QString lineMergeKey(const QString& productId, const std::optional<QString>& variantId,
    const QList<LineAddon>& addons, const std::optional<QString>& notes);
QString lineMergeKey(const CartLine& line);
QString lineMergeKey(const OrderItem& item);

// A whole quantity without decimals, any other with at most three: 2, 1.5, 0.333.
QString formatQty(double qty);
// The line's name, " ×" and its quantity: "Latte — Large ×2".
QString orderLineSummary(const CartLine& line);

// Fold steps over an order's lines: the highest position, the sum of the line discounts and the
// sum of the gross amounts (before the line discounts).
int highestItemPosition(int highest, const OrderItem& item);
qint64 addItemDiscount(qint64 sum, const OrderItem& item);
qint64 addItemGross(qint64 sum, const OrderItem& item);

// The chosen add-ons of a product whose active groups (each with its active add-ons, in their
// order) are `groups`: group by group, each group's chosen add-ons in the group's order; an id
// chosen twice counts once. ValidationException "orders.error.addonRule" naming the first group
// whose minimum or maximum (0: none) the choice breaks, "orders.error.addonUnknown" when a chosen
// id is in no group. `language` is that of a phone's request.
QList<LineAddon> resolveAddonChoices(const QList<AddonGroup>& groups, const QStringList& chosenIds,
    const std::optional<QString>& language = std::nullopt);

// A UNIQUE failure told by the database's message, of `column` ("waiters.pin_hash") when given;
// letter case aside. False for an error without a message.
bool isUniqueConstraintError(
    const std::exception& error, const std::optional<QString>& column = std::nullopt);
// "orders.error.tableOccupied": the table already has an open order.
QString tableOccupiedError();

} // namespace zavod

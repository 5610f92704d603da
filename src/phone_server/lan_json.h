#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace zavod {

struct Order;
struct OrderItem;
struct Product;
struct TableWithOrder;

// The shapes phones receive, in their fixed key order: money as integer minor units, quantities
// as reals, times as UTC ISO-8601 text or null, unset fields as null. The REST replies and the
// live channel's pushes send the same shapes.

// The 26 keys of an order with its lines; "itemCount" and "unitCount" are of the lines given.
nlohmann::ordered_json orderJson(const Order& order);
// The 16 keys of one line.
nlohmann::ordered_json orderItemJson(const OrderItem& item);
// A table with its status and the 13-key summary of its open order (null without one), whose
// counts are the stored ones.
nlohmann::ordered_json tableJson(const TableWithOrder& row);
// The 9 keys of a menu product; "hasOptions" is true with variants or when `hasAddons`.
nlohmann::ordered_json productJson(const Product& product, bool hasAddons);
// "/api/v1/menu/products/<id as a URI component>/image"
QByteArray productImageUrl(const QString& productId);

} // namespace zavod

/*
 * Turns orders, order lines, tables and products into the JSON objects sent to phones. Small
 * converters map Qt values to JSON and absent ones to null, so a key is present even when its
 * value is not set. `ordered_json` keeps insertion order, which makes the order of the assignments
 * part of the wire format. An order nests its full lines, while a table nests only a short summary
 * of its order.
 */
#include "phone_server/lan_json.h"

#include "cafe/order.h"
#include "cafe/order_item.h"
#include "cafe/table_with_order.h"
#include "core/clock.h"
#include "products/product.h"

#include <QByteArray>
#include <QUrl>

#include <numeric>
#include <optional>

namespace zavod {

using Json = nlohmann::ordered_json;

namespace {

// toStdString() yields UTF-8, the encoding the JSON library expects in its strings.
Json text(const QString& value)
{
    return value.toStdString();
}

// Only an unset value becomes null; a set but empty one goes out as "".
Json optionalText(const std::optional<QString>& value)
{
    return value ? text(*value) : Json(nullptr);
}

Json time(const QDateTime& value)
{
    return value.isValid() ? text(dateParam(value)) : Json(nullptr);
}

// Null has two sources here: no value at all, or a value that time() finds invalid.
Json optionalTime(const std::optional<QDateTime>& value)
{
    return value ? time(*value) : Json(nullptr);
}

// Reals stay reals on the wire ("2.0"), so that a phone never has to guess the type.
Json real(double value)
{
    return Json(value);
}

Json orderSummaryJson(const Order& order)
{
    Json summary;
    summary["id"] = text(order.id);
    summary["orderNo"] = text(order.orderNo);
    summary["status"] = text(order.status);
    summary["total"] = order.total;
    // Both counts are read from the order's own fields and not from order.items, so the summary
    // does not depend on the lines being loaded.
    summary["itemCount"] = order.itemCount;
    summary["unitCount"] = real(order.unitCount);
    summary["guests"] = order.guests;
    summary["openedAt"] = time(order.openedAt);
    summary["billRequestedAt"] = optionalTime(order.billRequestedAt);
    summary["updatedAt"] = time(order.updatedAt);
    summary["revision"] = order.revision;
    summary["waiterId"] = optionalText(order.waiterId);
    summary["waiterName"] = optionalText(order.waiterName);
    return summary;
}

} // namespace

Json orderItemJson(const OrderItem& item)
{
    Json addons = Json::array();
    for (const LineAddon& addon : item.addons) {
        addons.push_back(addon.toJson());
    }
    // Sent by itself and as part of the effective price: a unitPrice of 500 with add-ons of 150
    // gives an effectiveUnitPrice of 650. The discount is not taken off there; it has its own key.
    const qint64 addonsAmount = sumAddonPrices(item.addons);
    Json json;
    json["id"] = text(item.id);
    json["productId"] = text(item.productId);
    json["variantId"] = optionalText(item.variantId);
    json["name"] = text(item.productName);
    json["variantName"] = optionalText(item.variantName);
    json["qty"] = real(item.qty);
    json["unitPrice"] = item.unitPrice;
    json["addons"] = std::move(addons);
    json["addonsAmount"] = addonsAmount;
    json["effectiveUnitPrice"] = item.unitPrice + addonsAmount;
    json["discountAmount"] = item.discountAmount;
    json["lineTotal"] = item.lineTotal();
    json["notes"] = optionalText(item.notes);
    json["addedByName"] = optionalText(item.addedByName);
    json["createdAt"] = time(item.createdAt);
    json["updatedAt"] = time(item.updatedAt);
    return json;
}

Json orderJson(const Order& order)
{
    Json items = Json::array();
    for (const OrderItem& item : order.items) {
        items.push_back(orderItemJson(item));
    }
    Json json;
    json["id"] = text(order.id);
    json["orderNo"] = text(order.orderNo);
    json["orderType"] = text(order.orderType);
    json["status"] = text(order.status);
    json["tableId"] = optionalText(order.tableId);
    json["tableName"] = optionalText(order.tableName);
    json["waiterId"] = optionalText(order.waiterId);
    json["waiterName"] = optionalText(order.waiterName);
    json["createdByName"] = optionalText(order.createdByName);
    json["customerName"] = optionalText(order.customerName);
    json["customerPhone"] = optionalText(order.customerPhone);
    json["deliveryAddress"] = optionalText(order.deliveryAddress);
    json["notes"] = optionalText(order.notes);
    json["guests"] = order.guests;
    json["subtotal"] = order.subtotal;
    json["discountAmount"] = order.discountAmount;
    json["total"] = order.total;
    // Counted from the lines at hand, not from order.itemCount, so the number always matches the
    // "items" array in the same object.
    json["itemCount"] = order.items.size();
    // The start value 0.0 makes the running sum a double. With an integer 0, two lines of 0.5
    // would each be cut to 0; this way they give 1.0.
    json["unitCount"] = real(std::accumulate(order.items.cbegin(), order.items.cend(), 0.0, sumOrderItemQty));
    json["openedAt"] = time(order.openedAt);
    json["billRequestedAt"] = optionalTime(order.billRequestedAt);
    json["billedAt"] = optionalTime(order.billedAt);
    json["closedAt"] = optionalTime(order.closedAt);
    json["updatedAt"] = time(order.updatedAt);
    json["revision"] = order.revision;
    // The array is built first but attached last, because a key's place is fixed by its first
    // assignment.
    json["items"] = std::move(items);
    return json;
}

Json tableJson(const TableWithOrder& row)
{
    Json json;
    json["id"] = text(row.table.id);
    json["name"] = text(row.table.name);
    json["area"] = optionalText(row.table.area);
    json["seats"] = row.table.seats;
    json["position"] = row.table.position;
    // Asked of the row, which holds the table and its order together, and not of row.table alone.
    json["status"] = text(tableStatusName(row.status()));
    json["order"] = row.order ? orderSummaryJson(*row.order) : Json(nullptr);
    return json;
}

// "/" is encoded too, so the id stays one path segment: "a/b c" becomes "a%2Fb%20c".
// `LanHttpRequest::pathSegments` returns such a segment still encoded.
QByteArray productImageUrl(const QString& productId)
{
    // As a URI component: the unreserved characters and !*'() are kept.
    return "/api/v1/menu/products/" + QUrl::toPercentEncoding(productId, "!*'()") + "/image";
}

Json productJson(const Product& product, bool hasAddons)
{
    // An unset, empty or blank path counts as no picture. Only the text is checked, not whether
    // the file exists.
    const bool hasPicture = product.imagePath && !product.imagePath->trimmed().isEmpty();
    Json json;
    json["id"] = text(product.id);
    json["name"] = text(product.name);
    json["categoryId"] = optionalText(product.categoryId);
    json["price"] = product.salePrice;
    json["unit"] = text(product.unit);
    json["hasVariants"] = product.hasVariants;
    json["hasOptions"] = product.hasVariants || hasAddons;
    json["stockQty"] = real(product.stockQty);
    // The link is made from the product's id; the stored image path itself is not sent.
    json["imageUrl"] = hasPicture ? Json(productImageUrl(product.id).toStdString()) : Json(nullptr);
    return json;
}

} // namespace zavod

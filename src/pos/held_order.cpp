/*
 * Converts a held order to and from its database row, and its cart to and from the JSON text kept
 * in one of the columns. The cart text has two shapes: a bare array of lines, or an object that
 * holds the array and a sale discount. Both readers go through `decodedCart`, which accepts either
 * shape and throws on anything else.
 */
#include "pos/held_order.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

const QString kTable = u"held_orders"_s;

} // namespace

// Looks the columns up by name once, so that `fromRow` can read many rows of the same shape by
// position.
HeldOrder::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , label(shape.column(u"label"))
    , customerId(shape.column(u"customer_id"))
    , userId(shape.column(u"user_id"))
    , cartJson(shape.column(u"cart_json"))
    , createdAt(shape.column(u"created_at"))
{
}

QVariantMap HeldOrder::toRow() const
{
    return {
        {u"id"_s, id},
        {u"label"_s, label},
        {u"customer_id"_s, optionalValue(customerId)},
        {u"user_id"_s, userId},
        {u"cart_json"_s, cartJson},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

// `customer_id` is the one column read as optional; the others go through the required readers,
// which are given the table name.
HeldOrder HeldOrder::fromRow(const Row& row, const Columns& c)
{
    HeldOrder order;
    order.id = requiredText(row, c.id, kTable);
    order.label = requiredText(row, c.label, kTable);
    order.customerId = row.optionalText(c.customerId);
    order.userId = requiredText(row, c.userId, kTable);
    order.cartJson = requiredText(row, c.cartJson, kTable);
    order.createdAt = requiredTime(row, c.createdAt, kTable);
    return order;
}

QString HeldOrder::cartLinesToJson(const QList<CartLine>& lines)
{
    Json array = Json::array();
    for (const CartLine& line : lines) {
        array.push_back(line.toJson());
    }
    // An indent of -1 writes the text on one line. The replace handler substitutes invalid UTF-8,
    // where the default handler would throw and the cart could not be held.
    return QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

constexpr const char* kLinesKey = "lines";
constexpr const char* kSaleDiscountKey = "sale_discount";

// The decoded text: the array of lines itself, or the object that holds it.
Json decodedCart(const QString& cartJson)
{
    // With exceptions turned off, malformed text yields a discarded value. That is neither an
    // array nor an object, so the check below refuses it too.
    Json decoded = Json::parse(cartJson.toStdString(), nullptr, false);
    const bool plain = decoded.is_array();
    // `contains` has to come first: on a non-const object, `[]` would insert a missing key.
    const bool wrapped = decoded.is_object() && decoded.contains(kLinesKey) && decoded[kLinesKey].is_array();
    if (!plain && !wrapped) {
        throw std::invalid_argument("held order cart_json is not a JSON array of lines");
    }
    return decoded;
}

} // namespace

// Without a sale discount the cart is written as the bare array. A discount of 500 gives
// {"lines":[...],"sale_discount":500}, in that order because the JSON type keeps insertion order.
QString HeldOrder::cartToJson(const QList<CartLine>& lines, qint64 saleDiscount)
{
    if (saleDiscount == 0) {
        return cartLinesToJson(lines);
    }
    Json array = Json::array();
    for (const CartLine& line : lines) {
        array.push_back(line.toJson());
    }
    Json cart = Json::object();
    cart[kLinesKey] = std::move(array);
    cart[kSaleDiscountKey] = saleDiscount;
    return QString::fromStdString(cart.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QList<CartLine> HeldOrder::cartLinesFromJson(const QString& cartJson)
{
    const Json decoded = decodedCart(cartJson);
    // Both branches refer into `decoded`, so the array is not copied and `decoded` must outlive
    // the loop.
    const Json& array = decoded.is_array() ? decoded : decoded[kLinesKey];
    QList<CartLine> lines;
    lines.reserve(static_cast<qsizetype>(array.size()));
    for (const Json& element : array) {
        lines.append(CartLine::fromJson(element));
    }
    return lines;
}

qint64 HeldOrder::saleDiscountFromJson(const QString& cartJson)
{
    const Json decoded = decodedCart(cartJson);
    // A bare array has no place for a discount, and an object may lack the key; both read as 0.
    // The key is tested first because `[]` on a const object requires it to exist.
    if (decoded.is_array() || !decoded.contains(kSaleDiscountKey)) {
        return 0;
    }
    const Json& discount = decoded[kSaleDiscountKey];
    // The type is tested before the value is read: 500 passes, while 500.0, the string "500" and
    // -1 throw.
    if (!discount.is_number_integer() || discount.get<qint64>() < 0) {
        throw std::invalid_argument("held order sale_discount is not a whole amount of at least 0");
    }
    return discount.get<qint64>();
}

} // namespace zavod

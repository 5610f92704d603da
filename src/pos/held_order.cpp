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
    return QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QList<CartLine> HeldOrder::cartLinesFromJson(const QString& cartJson)
{
    const Json decoded = Json::parse(cartJson.toStdString(), nullptr, false);
    if (!decoded.is_array()) {
        throw std::invalid_argument("held order cart_json is not a JSON array");
    }
    QList<CartLine> lines;
    lines.reserve(static_cast<qsizetype>(decoded.size()));
    for (const Json& element : decoded) {
        lines.append(CartLine::fromJson(element));
    }
    return lines;
}

} // namespace zavod

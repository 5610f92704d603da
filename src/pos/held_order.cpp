#include "pos/held_order.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zavod {

using Json = nlohmann::ordered_json;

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

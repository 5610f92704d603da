/*
 * Converts the add-ons of a line between their in-memory form and stored JSON, totals their prices
 * and builds a key for comparing choices. Writing goes from each add-on to a JSON array and then
 * to text. Reading runs the other way and replaces unusable fields with defaults instead of
 * failing, with every price passing through one number conversion.
 */
#include "printing/line_addon.h"

#include "core/money.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A missing key and a value of another type give the same empty result, so callers choose their
// own fallback.
std::optional<QString> textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get_ref<const std::string&>());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

std::optional<qint64> storedAmount(const Json& value, StoredAmountReading reading)
{
    // The library counts unsigned numbers as integers too, and its parser stores non-negative ones
    // as unsigned. A parsed -50 is handled here, while a parsed 250 goes to the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(unsignedValue);
    }
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    // 2^63: the first magnitude that does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // The test comes before the conversions because casting an infinite, NaN or too large double
    // to an integer is undefined behaviour.
    if (!std::isfinite(number) || std::abs(number) >= kLimit) {
        return std::nullopt;
    }
    if (reading == StoredAmountReading::rounded) {
        return roundMinorUnits(number);
    }
    // Drops the fraction towards zero: 12.7 gives 12 and -12.7 gives -12.
    return static_cast<qint64>(std::trunc(number));
}

Json LineAddon::toJson() const
{
    Json object = Json::object();
    object["id"] = id ? Json(utf8(*id)) : Json(nullptr);
    object["group"] = utf8(group);
    object["name"] = utf8(name);
    object["price"] = static_cast<std::int64_t>(price);
    return object;
}

LineAddon LineAddon::fromMap(const Json& object, StoredAmountReading reading)
{
    LineAddon addon;
    // Looking up keys is only meaningful on an object; anything else gives an add-on without id,
    // with empty texts and price 0.
    if (!object.is_object()) {
        return addon;
    }
    addon.id = textOf(object, "id");
    addon.group = textOf(object, "group").value_or(QString());
    addon.name = textOf(object, "name").value_or(QString());
    const auto price = object.find("price");
    if (price != object.end()) {
        addon.price = storedAmount(*price, reading).value_or(0);
    }
    return addon;
}

qint64 addAddonPrice(qint64 sum, const LineAddon& addon)
{
    return sum + addon.price;
}

qint64 sumAddonPrices(const QList<LineAddon>& addons)
{
    qint64 sum = 0;
    for (const LineAddon& addon : addons) {
        sum = addAddonPrice(sum, addon);
    }
    return sum;
}

Json lineAddonsToJsonArray(const QList<LineAddon>& addons)
{
    Json array = Json::array();
    for (const LineAddon& addon : addons) {
        array.push_back(addon.toJson());
    }
    return array;
}

std::optional<QString> lineAddonsToJson(const QList<LineAddon>& addons)
{
    if (addons.isEmpty()) {
        return std::nullopt;
    }
    // An indent of -1 gives compact output. The replace handler substitutes invalid UTF-8, where
    // the default handler would throw.
    return QString::fromStdString(
        lineAddonsToJsonArray(addons).dump(-1, ' ', false, Json::error_handler_t::replace));
}

QList<LineAddon> parseLineAddons(const Json& value, StoredAmountReading reading)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty()) {
            return {};
        }
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // array and so ends as the empty list.
        const Json decoded = Json::parse(text, nullptr, false);
        // Recursion goes one level at most, since only an array is passed on; a string holding
        // another encoded string gives the empty list.
        return decoded.is_array() ? parseLineAddons(decoded, reading) : QList<LineAddon>();
    }
    if (!value.is_array()) {
        return {};
    }
    QList<LineAddon> addons;
    for (const Json& element : value) {
        if (element.is_object()) {
            addons.append(LineAddon::fromMap(element, reading));
        }
    }
    return addons;
}

QList<LineAddon> parseLineAddons(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return {};
    }
    // Wraps the text as a JSON string value, not as parsed JSON, so the other overload does the
    // decoding. Prices are read with its default, the integer part.
    return parseLineAddons(Json(utf8(*text)));
}

QString lineAddonsKey(const QList<LineAddon>& addons)
{
    QStringList parts;
    parts.reserve(addons.size());
    for (const LineAddon& addon : addons) {
        // Ids "b" and "a" give "a,b", and an add-on named Large without an id in group Size gives
        // "Size:Large". Duplicates stay, so choosing "a" twice gives "a,a".
        parts.append(addon.id ? *addon.id : addon.group + u':' + addon.name);
    }
    // QString's operator< compares UTF-16 code units, which is the order the key is defined by.
    std::sort(parts.begin(), parts.end());
    return parts.join(u',');
}

} // namespace zavod

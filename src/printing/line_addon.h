#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace zavod {

// How a stored amount that carries a fraction becomes minor units. Stored add-on lists of order
// and sale lines keep the integer part; held carts round like every other amount.
enum class StoredAmountReading { integerPart, rounded };

// A stored number as minor units; nothing when the value is not a number, is not finite or does
// not fit in qint64.
std::optional<qint64> storedAmount(const nlohmann::ordered_json& value, StoredAmountReading reading);

// One add-on chosen on a line, copied when it was chosen so that later edits of the add-on do not
// change lines already made. Cart lines, held carts, café order lines and sale lines carry these.
struct LineAddon {
    std::optional<QString> id;
    QString group; // the add-on group's name at the time of choice
    QString name;
    qint64 price = 0; // minor units, per unit of the line

    bool operator==(const LineAddon&) const = default;

    // {"id", "group", "name", "price"} in that order; a missing id is written as null.
    nlohmann::ordered_json toJson() const;
    // Lenient on purpose, a stored list must always read: an id that is not text is none, a group
    // or name that is not text is "", a price that is not a finite number within range is 0.
    static LineAddon fromMap(
        const nlohmann::ordered_json& object, StoredAmountReading reading = StoredAmountReading::integerPart);
};

// The fold step of `sumAddonPrices`.
qint64 addAddonPrice(qint64 sum, const LineAddon& addon);
// 0 for an empty list.
qint64 sumAddonPrices(const QList<LineAddon>& addons);

// The stored text of a list: compact JSON of `LineAddon::toJson` in list order, or nothing (NULL)
// for an empty list.
std::optional<QString> lineAddonsToJson(const QList<LineAddon>& addons);
// The list as a JSON array, [] when empty (held carts keep the array inline).
nlohmann::ordered_json lineAddonsToJsonArray(const QList<LineAddon>& addons);

// A stored list: an array is read directly, a string is decoded as JSON and read when it holds an
// array. Anything else, malformed text and an empty text give the empty list; elements that are
// not objects are skipped. Never throws.
QList<LineAddon> parseLineAddons(
    const nlohmann::ordered_json& value, StoredAmountReading reading = StoredAmountReading::integerPart);
QList<LineAddon> parseLineAddons(const std::optional<QString>& text);

// Each add-on's id, or "<group>:<name>" without one, sorted by UTF-16 code units and joined by
// ","; the same choices in another order give the same key.
QString lineAddonsKey(const QList<LineAddon>& addons);

} // namespace zavod

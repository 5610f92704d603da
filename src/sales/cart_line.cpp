/*
 * Works out the amounts of a cart line, copies it with changes, and turns it into a held-cart
 * object and back. The amounts build on one another: the unit price with add-ons gives the gross,
 * the gross less the discount gives the line total, and the net is that total cut off at zero.
 * Reading goes through small helpers that tell required keys from optional ones and throw
 * std::invalid_argument naming the key they could not read. The merge key at the end decides which
 * lines count as the same when added.
 */
#include "sales/cart_line.h"

#include "core/formatting.h"
#include "core/money.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(utf8(*text)) : Json(nullptr);
}

[[noreturn]] void throwBadLine(const char* key, const char* problem)
{
    throw std::invalid_argument(std::string("held cart line: \"") + key + "\" " + problem);
}

// The pointer leads into `object`, so it holds only while that object lives unchanged. Null means
// the key is absent; a key stored as JSON null gives a pointer to a null value, which callers test
// for themselves.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredString(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        throwBadLine(key, "is not text");
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

// An absent key and a JSON null both read as none, but another type still throws, so a damaged
// value is not taken for a missing one.
std::optional<QString> optionalString(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throwBadLine(key, "is not text");
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

qint64 amountOf(const Json& value, const char* key)
{
    const std::optional<qint64> amount = storedAmount(value, StoredAmountReading::rounded);
    if (!amount) {
        throwBadLine(key, "is not an amount");
    }
    return *amount;
}

qint64 requiredAmount(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        throwBadLine(key, "is missing");
    }
    return amountOf(*value, key);
}

qint64 optionalAmount(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return 0;
    }
    return amountOf(*value, key);
}

} // namespace

qint64 CartLine::unitPriceWithAddons() const
{
    return unitPrice + sumAddonPrices(addons);
}

QString CartLine::displayName() const
{
    return joinVariantName(name, variantName);
}

qint64 CartLine::grossAmount() const
{
    // The quantity multiplies the add-ons too, and rounding happens once, on the whole product:
    // 300 plus 33 of add-ons at 1.5 is 499.5, which gives 500. With a discount of 600 the line
    // total is then -100 and the net amount 0.
    return roundMinorUnits(static_cast<double>(unitPriceWithAddons()) * qty);
}

qint64 CartLine::lineTotal() const
{
    return grossAmount() - discountAmount;
}

qint64 CartLine::netAmount() const
{
    return std::max<qint64>(0, lineTotal());
}

// An empty optional means "keep", so passing no notes cannot remove them; that is what
// `clearNotes` is for. The discount is not scaled with the quantity: at a price of 500 with a
// discount of 300, going from 2 to 0.5 turns a line total of 700 into -50.
CartLine CartLine::copyWith(double newQty, std::optional<qint64> newUnitPrice,
    std::optional<qint64> newDiscount, std::optional<QString> newNotes, bool clearNotes) const
{
    CartLine copy = *this;
    copy.qty = newQty;
    if (newUnitPrice) {
        copy.unitPrice = *newUnitPrice;
    }
    if (newDiscount) {
        copy.discountAmount = *newDiscount;
    }
    if (clearNotes) {
        copy.notes.reset();
    } else if (newNotes) {
        copy.notes = std::move(newNotes);
    }
    return copy;
}

Json CartLine::toJson() const
{
    // An ordered object keeps its keys as inserted, so the order of these assignments is the
    // stored order.
    Json object = Json::object();
    object["product_id"] = utf8(productId);
    object["name"] = utf8(name);
    object["barcode"] = optionalText(barcode);
    object["unit_price"] = static_cast<std::int64_t>(unitPrice);
    object["cost_price"] = static_cast<std::int64_t>(costPrice);
    // A double, so that a whole quantity is written as 2.0 and reads back as a real number.
    object["qty"] = qty;
    object["tax_rate"] = 0;
    object["discount_amount"] = static_cast<std::int64_t>(discountAmount);
    object["unit"] = utf8(unit);
    object["variant_id"] = optionalText(variantId);
    object["variant_name"] = optionalText(variantName);
    object["addons"] = lineAddonsToJsonArray(addons);
    // An empty note is left out just like an absent one, so it reads back as none.
    if (notes && !notes->isEmpty()) {
        object["notes"] = utf8(*notes);
    }
    if (orderItemId && !orderItemId->isEmpty()) {
        object["order_item_id"] = utf8(*orderItemId);
    }
    return object;
}

CartLine CartLine::fromJson(const Json& object)
{
    if (!object.is_object()) {
        throw std::invalid_argument("held cart line is not an object");
    }
    CartLine line;
    line.productId = requiredString(object, "product_id");
    line.name = requiredString(object, "name");
    line.barcode = optionalString(object, "barcode");
    line.unitPrice = requiredAmount(object, "unit_price");
    line.costPrice = requiredAmount(object, "cost_price");
    const Json* qty = member(object, "qty");
    // Whole and fractional JSON numbers both pass, so 2 and 2.0 give the same quantity.
    if (qty == nullptr || !qty->is_number()) {
        throwBadLine("qty", "is not a number");
    }
    line.qty = qty->get<double>();
    line.discountAmount = optionalAmount(object, "discount_amount");
    line.unit = optionalString(object, "unit").value_or(u"pcs"_s);
    line.variantId = optionalString(object, "variant_id");
    line.variantName = optionalString(object, "variant_name");
    if (const Json* addons = member(object, "addons")) {
        line.addons = parseLineAddons(*addons, StoredAmountReading::rounded);
    }
    line.notes = optionalString(object, "notes");
    line.orderItemId = optionalString(object, "order_item_id");
    return line;
}

// A missing variant still leaves its empty place between the bars, so product "p1" without one
// starts "p1||". A note " No Ice " adds "|no ice", and one of spaces only adds nothing. Price and
// discount are not part of the key, so lines that differ only in those share it.
QString cartLineMergeKey(const CartLine& line)
{
    QString key
        = line.productId + u'|' + line.variantId.value_or(QString()) + u'|' + lineAddonsKey(line.addons);
    const QString note = line.notes.value_or(QString()).trimmed().toLower();
    if (!note.isEmpty()) {
        key += u'|' + note;
    }
    return key;
}

} // namespace zavod

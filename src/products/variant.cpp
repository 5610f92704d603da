/*
 * Turns database rows into variants and builds the display name from option values.
 */
#include "products/variant.h"

#include "core/string_list_json.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

// Looks the columns up by name once, so that reading many rows of the same query can reuse the
// positions.
ProductVariant::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , productId(shape.column(u"product_id"))
    , name(shape.column(u"name"))
    , optionValuesJson(shape.column(u"option_values_json"))
    , barcode(shape.column(u"barcode"))
    , salePrice(shape.column(u"sale_price"))
    , costPrice(shape.column(u"cost_price"))
    , stockQty(shape.column(u"stock_qty"))
    , isActive(shape.column(u"is_active"))
{
}

ProductVariant ProductVariant::fromRow(const Row& row, const Columns& c)
{
    ProductVariant v;
    v.id = requiredText(row, c.id, u"product_variants"_s);
    v.productId = row.text(c.productId);
    v.name = row.text(c.name);
    v.optionValues = decodeStringList(row.value(c.optionValuesJson));
    v.barcode = row.optionalText(c.barcode);
    // An empty stored text becomes no barcode, so callers need to test only whether there is a
    // value.
    if (v.barcode && v.barcode->isEmpty()) {
        v.barcode.reset();
    }
    v.salePrice = row.int64(c.salePrice);
    v.costPrice = row.int64(c.costPrice);
    v.stockQty = row.real(c.stockQty);
    v.isActive = storedFlag(row, c.isActive, true);
    return v;
}

QString joinOptionValues(const QStringList& values)
{
    // The values are trimmed in a copy: " Large" and "Vanilla " give "Large / Vanilla", and an
    // empty list gives an empty name.
    QStringList trimmed;
    trimmed.reserve(values.size());
    for (const QString& value : values) {
        trimmed << value.trimmed();
    }
    return trimmed.join(u" / "_s);
}

} // namespace zavod

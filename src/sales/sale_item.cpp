/*
 * Converts a sold line to and from a row of the sale_items table and computes its amount before
 * discount. Columns resolves the names to indexes once, fromRow reads rows of that shape through
 * them, and toRow writes the values keyed by name. Add-ons are the one field that changes form on
 * the way: a list in memory, JSON text in the row. Neither direction recalculates or compares
 * amounts, so they have to agree before the line is written.
 */
#include "sales/sale_item.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"sale_items"_s;

} // namespace

qint64 SaleItem::grossAmount() const
{
    // Quantities may be fractions, so the product is formed in double and rounded once at the end.
    // A unitPrice of 1999 and a qty of 0.5 give 999.5, which becomes 1000. The line's discount is
    // not taken off here.
    return roundMinorUnits(static_cast<double>(unitPrice) * qty);
}

SaleItem::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , saleId(shape.column(u"sale_id"))
    , productId(shape.column(u"product_id"))
    , productName(shape.column(u"product_name"))
    , barcode(shape.column(u"barcode"))
    , qty(shape.column(u"qty"))
    , unitPrice(shape.column(u"unit_price"))
    , costPrice(shape.column(u"cost_price"))
    , discountAmount(shape.column(u"discount_amount"))
    , taxRate(shape.column(u"tax_rate"))
    , taxAmount(shape.column(u"tax_amount"))
    , lineTotal(shape.column(u"line_total"))
    , returnedQty(shape.column(u"returned_qty"))
    , createdAt(shape.column(u"created_at"))
    , variantId(shape.column(u"variant_id"))
    , variantName(shape.column(u"variant_name"))
    , addonsJson(shape.column(u"addons_json"))
    , addonsAmount(shape.column(u"addons_amount"))
{
}

QVariantMap SaleItem::toRow() const
{
    // saleId is written as it stands, so it has to be set before this call. lineTotal is likewise
    // the stored field, not a result of grossAmount.
    return {
        {u"id"_s, id},
        {u"sale_id"_s, saleId},
        {u"product_id"_s, productId},
        {u"product_name"_s, productName},
        {u"barcode"_s, optionalValue(barcode)},
        {u"qty"_s, qty},
        {u"unit_price"_s, unitPrice},
        {u"cost_price"_s, costPrice},
        {u"discount_amount"_s, discountAmount},
        {u"tax_rate"_s, taxRate},
        {u"tax_amount"_s, taxAmount},
        {u"line_total"_s, lineTotal},
        {u"returned_qty"_s, returnedQty},
        {u"created_at"_s, dateParam(createdAt)},
        {u"variant_id"_s, optionalValue(variantId)},
        {u"variant_name"_s, optionalValue(variantName)},
        {u"addons_json"_s, optionalValue(lineAddonsToJson(addons))},
        {u"addons_amount"_s, addonsAmount},
    };
}

SaleItem SaleItem::fromRow(const Row& row, const Columns& c)
{
    SaleItem item;
    item.id = requiredText(row, c.id, kTable);
    item.saleId = requiredText(row, c.saleId, kTable);
    item.productId = requiredText(row, c.productId, kTable);
    item.productName = requiredText(row, c.productName, kTable);
    item.barcode = row.optionalText(c.barcode);
    // Quantities and the tax rate are read as real numbers, since an integer read would cut 0.5
    // down to 0. The money fields are whole minor units.
    item.qty = row.real(c.qty);
    item.unitPrice = row.int64(c.unitPrice);
    item.costPrice = row.int64(c.costPrice);
    item.discountAmount = row.int64(c.discountAmount);
    item.taxRate = row.real(c.taxRate);
    item.taxAmount = row.int64(c.taxAmount);
    item.lineTotal = row.int64(c.lineTotal);
    item.returnedQty = row.real(c.returnedQty);
    item.createdAt = requiredTime(row, c.createdAt, kTable);
    item.variantId = row.optionalText(c.variantId);
    item.variantName = row.optionalText(c.variantName);
    // The list and addonsAmount come from separate columns; the amount is not summed from the
    // parsed add-ons, so code that changes one must also update the other.
    item.addons = parseLineAddons(row.optionalText(c.addonsJson));
    item.addonsAmount = row.int64(c.addonsAmount);
    return item;
}

} // namespace zavod

/*
 * Turns one returned sale line into a database row and back. Columns resolves the ten column names
 * to indexes, so fromRow can read each value by index without looking up names for each row.
 */
#include "sales/sale_return_item.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"return_items"_s;

} // namespace

SaleReturnItem::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , returnId(shape.column(u"return_id"))
    , saleItemId(shape.column(u"sale_item_id"))
    , productId(shape.column(u"product_id"))
    , qty(shape.column(u"qty"))
    , unitPrice(shape.column(u"unit_price"))
    , lineTotal(shape.column(u"line_total"))
    , restock(shape.column(u"restock"))
    , createdAt(shape.column(u"created_at"))
    , variantId(shape.column(u"variant_id"))
{
}

QVariantMap SaleReturnItem::toRow() const
{
    // These keys have to match the names that Columns looks up, or a row written here could not be
    // read back.
    return {
        {u"id"_s, id},
        {u"return_id"_s, returnId},
        {u"sale_item_id"_s, saleItemId},
        {u"product_id"_s, productId},
        {u"qty"_s, qty},
        {u"unit_price"_s, unitPrice},
        {u"line_total"_s, lineTotal},
        {u"restock"_s, restock ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"variant_id"_s, optionalValue(variantId)},
    };
}

// Needs the Columns built from the same result as the row, since the indexes hold only for that
// column order. A NULL variant id is accepted and leaves the field empty, unlike the four required
// ids.
SaleReturnItem SaleReturnItem::fromRow(const Row& row, const Columns& c)
{
    SaleReturnItem item;
    item.id = requiredText(row, c.id, kTable);
    item.returnId = requiredText(row, c.returnId, kTable);
    item.saleItemId = requiredText(row, c.saleItemId, kTable);
    item.productId = requiredText(row, c.productId, kTable);
    item.qty = row.real(c.qty);
    item.unitPrice = row.int64(c.unitPrice);
    item.lineTotal = row.int64(c.lineTotal);
    item.restock = storedFlag(row, c.restock, true);
    item.createdAt = requiredTime(row, c.createdAt, kTable);
    item.variantId = row.optionalText(c.variantId);
    return item;
}

} // namespace zavod

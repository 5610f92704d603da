/*
 * Builds stock items from database rows and derives their shown name and their identity. `Columns`
 * looks the column names up once and `fromRow` then reads by index, so the rows must have the
 * shape that `Columns` was made from.
 */
#include "inventory/stock_item.h"

#include "core/formatting.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString StockItem::displayName() const
{
    // The variant id decides, not the name: a variant name on a row without a variant id is left
    // out.
    return joinVariantName(productName, variantId ? variantName : std::nullopt);
}

QString StockItem::key() const
{
    // Product "p1" with variant "v2" gives "p1|v2"; without a variant it is just "p1".
    return variantId ? productId + u'|' + *variantId : productId;
}

StockItem::Columns::Columns(const Row& shape)
    : productId(shape.column(u"product_id"))
    , variantId(shape.column(u"variant_id"))
    , productName(shape.column(u"product_name"))
    , variantName(shape.column(u"variant_name"))
    , barcode(shape.column(u"barcode"))
    , salePrice(shape.column(u"sale_price"))
    , stockQty(shape.column(u"stock_qty"))
    , lowStockThreshold(shape.column(u"low_stock_threshold"))
    , unit(shape.column(u"unit"))
    , isActive(shape.column(u"is_active"))
{
}

StockItem StockItem::fromRow(const Row& row, const Columns& c)
{
    StockItem item;
    item.productId = requiredText(row, c.productId, u"stock_items"_s);
    item.variantId = row.optionalText(c.variantId);
    item.productName = row.text(c.productName);
    item.variantName = row.optionalText(c.variantName);
    item.barcode = row.optionalText(c.barcode);
    item.salePrice = row.isNull(c.salePrice) ? 0 : row.int64(c.salePrice);
    item.stockQty = row.isNull(c.stockQty) ? 0 : row.real(c.stockQty);
    item.lowStockThreshold = row.isNull(c.lowStockThreshold) ? 0 : row.real(c.lowStockThreshold);
    item.unit = row.isNull(c.unit) ? u"pcs"_s : row.text(c.unit);
    // Only a stored 0 makes the item inactive.
    item.isActive = row.isNull(c.isActive) || row.int64(c.isActive) != 0;
    return item;
}

} // namespace zavod

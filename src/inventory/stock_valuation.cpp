/*
 * Turns query rows into valuation records in two steps: a Columns object first looks the column
 * indexes up by name, then fromRow reads any number of rows by index, without a further name
 * lookup.
 */
#include "inventory/stock_valuation.h"

namespace zavod {

StockValuation::Columns::Columns(const Row& shape)
    : productCount(shape.column(u"product_count"))
    , totalUnits(shape.column(u"total_units"))
    , costValue(shape.column(u"cost_value"))
    , retailValue(shape.column(u"retail_value"))
{
}

StockValuation StockValuation::fromRow(const Row& row, const Columns& c)
{
    return {
        row.int64(c.productCount), row.real(c.totalUnits), row.int64(c.costValue), row.int64(c.retailValue)};
}

// The nested `value` finds its four figures in the same row shape, so one query must deliver both
// the category columns and the valuation columns.
CategoryStockValue::Columns::Columns(const Row& shape)
    : categoryId(shape.column(u"category_id"))
    , categoryName(shape.column(u"category_name"))
    , value(shape)
{
}

CategoryStockValue CategoryStockValue::fromRow(const Row& row, const Columns& c)
{
    return {row.optionalText(c.categoryId), row.optionalText(c.categoryName),
        StockValuation::fromRow(row, c.value)};
}

} // namespace zavod

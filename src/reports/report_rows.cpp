/*
 * Converts query rows into the report structs in two steps: a Columns object looks up the position
 * of each named column in a row's shape, and fromRow then reads the values by those positions. The
 * names are the column aliases the report statements select, so an alias renamed there has to be
 * renamed here too. fromRow fills its struct by position, so the values must follow the order in
 * which the fields are declared.
 */
#include "reports/report_rows.h"

#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

SupplierReportRow::Columns::Columns(const Row& shape)
    : name(shape.column(u"name"))
    , phone(shape.column(u"phone"))
    , balance(shape.column(u"balance"))
    , purchaseTotal(shape.column(u"purchase_total"))
    , purchaseCount(shape.column(u"purchase_count"))
{
}

// The last three values share one type, so two of them swapped would still compile and show the
// balance as purchases.
SupplierReportRow SupplierReportRow::fromRow(const Row& row, const Columns& c)
{
    return {requiredText(row, c.name, u"suppliers"_s), row.optionalText(c.phone), row.int64(c.balance),
        row.int64(c.purchaseTotal), row.int64(c.purchaseCount)};
}

CustomerReportRow::Columns::Columns(const Row& shape)
    : name(shape.column(u"name"))
    , phone(shape.column(u"phone"))
    , creditBalance(shape.column(u"credit_balance"))
    , creditLimit(shape.column(u"credit_limit"))
    , purchaseTotal(shape.column(u"purchase_total"))
    , purchaseCount(shape.column(u"purchase_count"))
{
}

CustomerReportRow CustomerReportRow::fromRow(const Row& row, const Columns& c)
{
    return {requiredText(row, c.name, u"customers"_s), row.optionalText(c.phone), row.int64(c.creditBalance),
        row.int64(c.creditLimit), row.int64(c.purchaseTotal), row.int64(c.purchaseCount)};
}

ExpenseByCategoryRow::Columns::Columns(const Row& shape)
    : categoryName(shape.column(u"name"))
    , total(shape.column(u"total"))
    , count(shape.column(u"cnt"))
{
}

// The name comes from a left join and is NULL when no category row matches, hence optionalText.
ExpenseByCategoryRow ExpenseByCategoryRow::fromRow(const Row& row, const Columns& c)
{
    return {row.optionalText(c.categoryName), row.int64(c.total), row.int64(c.count)};
}

StockValuationRow::Columns::Columns(const Row& shape)
    : productName(shape.column(u"product_name"))
    , categoryName(shape.column(u"category_name"))
    , stockQty(shape.column(u"stock_qty"))
    , unit(shape.column(u"unit"))
    , costPrice(shape.column(u"cost_price"))
    , salePrice(shape.column(u"sale_price"))
    , variantName(shape.column(u"variant_name"))
{
}

StockValuationRow StockValuationRow::fromRow(const Row& row, const Columns& c)
{
    return {requiredText(row, c.productName, u"stock_items"_s), row.optionalText(c.categoryName),
        row.real(c.stockQty), row.text(c.unit), row.int64(c.costPrice), row.int64(c.salePrice),
        row.optionalText(c.variantName)};
}

DeadStockRow::Columns::Columns(const Row& shape)
    : productName(shape.column(u"product_name"))
    , stockQty(shape.column(u"stock_qty"))
    , unit(shape.column(u"unit"))
    , costValue(shape.column(u"cost_value"))
    , lastSold(shape.column(u"last_sold"))
    , variantName(shape.column(u"variant_name"))
{
}

// cost_value arrives already rounded by the statement, so it is read as an integer, while the
// stock itself stays a real.
DeadStockRow DeadStockRow::fromRow(const Row& row, const Columns& c)
{
    return {requiredText(row, c.productName, u"stock_items"_s), row.real(c.stockQty), row.text(c.unit),
        row.int64(c.costValue), optionalTime(row, c.lastSold, u"stock_movements"_s),
        row.optionalText(c.variantName)};
}

MovementTypeRow::Columns::Columns(const Row& shape)
    : type(shape.column(u"type"))
    , count(shape.column(u"cnt"))
    , qtyIn(shape.column(u"qty_in"))
    , qtyOut(shape.column(u"qty_out"))
{
}

// The statement negates the outgoing quantities before summing, so a movement of -3 arrives here
// as 3 in qtyOut.
MovementTypeRow MovementTypeRow::fromRow(const Row& row, const Columns& c)
{
    return {requiredText(row, c.type, u"stock_movements"_s), row.int64(c.count), row.real(c.qtyIn),
        row.real(c.qtyOut)};
}

} // namespace zavod

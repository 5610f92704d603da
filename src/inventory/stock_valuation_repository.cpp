#include "inventory/stock_valuation_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A product with variants counts once however many of its variant rows are active.
const QString kProductCount
    = u"COALESCE(SUM(CASE WHEN variant_id IS NULL THEN 1 ELSE 0 END), 0) + "
      "COUNT(DISTINCT CASE WHEN variant_id IS NOT NULL THEN product_id END) AS product_count"_s;

} // namespace

QString StockValuationRepository::totalsSql()
{
    // Each row is rounded before the sum (ROUND goes half away from zero), so the totals are the
    // sums of what the rows are shown to be worth.
    return u"SELECT "_s + kProductCount
        + u", COALESCE(SUM(stock_qty), 0) AS total_units, "
          "COALESCE(SUM(CAST(ROUND(cost_price * stock_qty) AS INTEGER)), 0) AS cost_value, "
          "COALESCE(SUM(CAST(ROUND(sale_price * stock_qty) AS INTEGER)), 0) AS retail_value "
          "FROM stock_items WHERE is_active = 1"_s;
}

QString StockValuationRepository::byCategorySql()
{
    return u"SELECT s.category_id AS category_id, c.name AS category_name, "_s + kProductCount
        + u", COALESCE(SUM(s.stock_qty), 0) AS total_units, "
          "COALESCE(SUM(CAST(ROUND(s.cost_price * s.stock_qty) AS INTEGER)), 0) AS cost_value, "
          "COALESCE(SUM(CAST(ROUND(s.sale_price * s.stock_qty) AS INTEGER)), 0) AS retail_value "
          "FROM stock_items s LEFT JOIN categories c ON c.id = s.category_id WHERE s.is_active = 1 "
          "GROUP BY s.category_id, c.name ORDER BY retail_value DESC"_s;
}

QString StockValuationRepository::lastSupplierSql(bool variant)
{
    return u"SELECT s.name AS supplier_name FROM purchase_items pi "
           "JOIN purchases pu ON pu.id = pi.purchase_id JOIN suppliers s ON s.id = pu.supplier_id "
           "WHERE pi.product_id = ? AND pu.status = 'received' ORDER BY "_s
        + (variant ? u"CASE WHEN pi.variant_id = ? THEN 0 ELSE 1 END, "_s : QString())
        + u"pu.received_at DESC LIMIT 1"_s;
}

StockValuation StockValuationRepository::stockValuationTotals(Connection& c)
{
    return c.select(totalsSql())
        .first<StockValuation, RecordReader<StockValuation>>()
        .value_or(StockValuation{});
}

QList<CategoryStockValue> StockValuationRepository::valuationByCategory(Connection& c)
{
    return c.select(byCategorySql()).all<CategoryStockValue, RecordReader<CategoryStockValue>>();
}

std::optional<QString> StockValuationRepository::lastSupplierOf(
    Connection& c, const QString& productId, const std::optional<QString>& variantId)
{
    SqlArgs args{productId};
    if (variantId) {
        args << *variantId;
    }
    Result result = c.select(lastSupplierSql(variantId.has_value()), args);
    if (!result.next()) {
        return std::nullopt;
    }
    return result.row().optionalText(0);
}

QCoro::Task<StockValuation> StockValuationRepository::stockValuationTotals() const
{
    co_return co_await db().run([](Connection& c) { return stockValuationTotals(c); });
}

QCoro::Task<QList<CategoryStockValue>> StockValuationRepository::valuationByCategory() const
{
    co_return co_await db().run([](Connection& c) { return valuationByCategory(c); });
}

QCoro::Task<std::optional<QString>> StockValuationRepository::lastSupplierOf(
    QString productId, std::optional<QString> variantId) const
{
    co_return co_await db().run(
        [productId, variantId](Connection& c) { return lastSupplierOf(c, productId, variantId); });
}

} // namespace zavod

#include "inventory/stock_valuation_repository.h"

#include "core/errors.h"
#include "core/money.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A product with variants counts once however many of its variant rows are active.
const QString kProductCount
    = u"COALESCE(SUM(CASE WHEN variant_id IS NULL THEN 1 ELSE 0 END), 0) + "
      "COUNT(DISTINCT CASE WHEN variant_id IS NOT NULL THEN product_id END) AS product_count"_s;

// One row's value, rounded (ROUND goes half away from zero). A value past the money range counts
// as 0 in the sum so that SUM cannot overflow, and the query's largest_value reports it instead.
QString rowValue(const QString& price, const QString& stock)
{
    const QString product = price + u" * "_s + stock;
    return u"CAST(ROUND(CASE WHEN ABS("_s + product + u") < 10000000000000.0 THEN "_s + product
        + u" ELSE 0 END) AS INTEGER)"_s;
}

QString valueColumns(const QString& prefix)
{
    const QString stock = prefix + u"stock_qty"_s;
    const QString cost = rowValue(prefix + u"cost_price"_s, stock);
    const QString sale = rowValue(prefix + u"sale_price"_s, stock);
    return u"COALESCE(SUM("_s + stock + u"), 0) AS total_units, COALESCE(SUM("_s + cost
        + u"), 0) AS cost_value, COALESCE(SUM("_s + sale + u"), 0) AS retail_value, COALESCE(MAX(MAX(ABS("_s
        + prefix + u"cost_price * "_s + stock + u"), ABS("_s + prefix + u"sale_price * "_s + stock
        + u"))), 0) AS largest_value"_s;
}

const StockValuation& valuationOf(const StockValuation& value)
{
    return value;
}

const StockValuation& valuationOf(const CategoryStockValue& value)
{
    return value.value;
}

// Reads a valuation and refuses one that a row or the sum puts beyond the money range, which a
// wrapped or saturated figure would otherwise show.
template <typename T> class CheckedValuation {
public:
    explicit CheckedValuation(const Row& shape)
        : m_record(shape)
        , m_largest(shape.column(u"largest_value"))
    {
    }
    T operator()(const Row& row) const
    {
        const QString what = u"The stock value"_s;
        // Half a unit of headroom: the row's value is rounded before it is summed.
        if (!(row.real(m_largest) < static_cast<double>(kMoneyLimit) - 0.5)) {
            requireMoneyInRange(kMoneyLimit, what);
        }
        T record = m_record(row);
        requireMoneyInRange(valuationOf(record).costValue, what);
        requireMoneyInRange(valuationOf(record).retailValue, what);
        return record;
    }

private:
    RecordReader<T> m_record;
    int m_largest;
};

} // namespace

QString StockValuationRepository::totalsSql()
{
    // Each row is rounded before the sum (ROUND goes half away from zero), so the totals are the
    // sums of what the rows are shown to be worth.
    return u"SELECT "_s + kProductCount + u", "_s + valueColumns(QString())
        + u" FROM stock_items WHERE is_active = 1"_s;
}

QString StockValuationRepository::byCategorySql()
{
    return u"SELECT s.category_id AS category_id, c.name AS category_name, "_s + kProductCount + u", "_s
        + valueColumns(u"s."_s)
        + u" FROM stock_items s LEFT JOIN categories c ON c.id = s.category_id WHERE s.is_active = 1 "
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
        .first<StockValuation, CheckedValuation<StockValuation>>()
        .value_or(StockValuation{});
}

QList<CategoryStockValue> StockValuationRepository::valuationByCategory(Connection& c)
{
    return c.select(byCategorySql()).all<CategoryStockValue, CheckedValuation<CategoryStockValue>>();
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

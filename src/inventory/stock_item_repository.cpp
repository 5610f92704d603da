/*
 * Reads single items, pages and the low-stock count from one view. Each read comes as a pair: a
 * static function that queries on a given connection, and a coroutine that passes copies of its
 * arguments to that function through `db().run`. The static form can therefore also serve code
 * that already holds a connection.
 */
#include "inventory/stock_item_repository.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kView = u"stock_items"_s;

// A column name cannot be bound as an argument, so only the two names compared here get into the
// SQL text; anything else falls back to the name order.
QString stockItemOrder(const QString& column)
{
    if (column == u"stock_qty" || column == u"sale_price") {
        return column + u" ASC, product_name ASC, variant_name ASC"_s;
    }
    return u"product_name ASC, variant_name ASC"_s;
}

} // namespace

std::optional<StockItem> StockItemRepository::currentStockOf(
    Connection& c, const QString& productId, const std::optional<QString>& variantId)
{
    QueryOptions options;
    if (variantId) {
        options.where = u"product_id = ? AND variant_id = ?"_s;
        options.args = {productId, *variantId};
    } else {
        // Needs IS NULL, because in SQL `variant_id = NULL` is never true.
        options.where = u"product_id = ? AND variant_id IS NULL"_s;
        options.args = {productId};
    }
    options.limit = 1;
    return c.selectFrom(kView, options).first<StockItem, RecordReader<StockItem>>();
}

PagedResult<StockItem> StockItemRepository::listStockItems(Connection& c, int pageSize, int page,
    const QString& orderColumn, bool lowStockOnly, const std::optional<QString>& search)
{
    QStringList conditions{u"is_active = 1"_s};
    SqlArgs args;
    if (lowStockOnly) {
        conditions << u"stock_qty <= low_stock_threshold"_s;
    }
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        conditions
            << u"(product_name LIKE ? ESCAPE '\\' OR variant_name LIKE ? ESCAPE '\\' OR barcode = ?)"_s;
        const QString escaped = escapeLike(text);
        // The order must match the three placeholders: "col" binds "col%", "%col%" and "col". The
        // barcode gets the unescaped text, since `=` knows no wildcards.
        args << escaped + u"%"_s << u"%"_s + escaped + u"%"_s << text;
    }
    return listPage<StockItem>(
        c, kView, joinConditions(conditions), args, stockItemOrder(orderColumn), page, pageSize);
}

int StockItemRepository::countLowStock(Connection& c)
{
    // The same condition as `lowStockOnly` in `listStockItems`; change both together, or the count
    // and the list disagree.
    return count(c, kView, u"is_active = 1 AND stock_qty <= low_stock_threshold"_s);
}

QCoro::Task<std::optional<StockItem>> StockItemRepository::currentStockOf(
    QString productId, std::optional<QString> variantId) const
{
    // The connection argument selects the static overload, so the lambda needs no `this`.
    co_return co_await db().run(
        [productId, variantId](Connection& c) { return currentStockOf(c, productId, variantId); });
}

QCoro::Task<PagedResult<StockItem>> StockItemRepository::listStockItems(
    int pageSize, int page, QString orderColumn, bool lowStockOnly, std::optional<QString> search) const
{
    co_return co_await db().run([pageSize, page, orderColumn, lowStockOnly, search](Connection& c) {
        return listStockItems(c, pageSize, page, orderColumn, lowStockOnly, search);
    });
}

QCoro::Task<int> StockItemRepository::countLowStock() const
{
    co_return co_await db().run([](Connection& c) { return countLowStock(c); });
}

} // namespace zavod

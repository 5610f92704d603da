#include "products/stock_movement_repository.h"

#include <QHash>
#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"stock_movements"_s;

QHash<QString, QString> variantNames(Connection& c, const QList<QString>& ids)
{
    QHash<QString, QString> names;
    if (ids.isEmpty()) {
        return names;
    }
    QStringList marks;
    SqlArgs args;
    for (const QString& id : ids) {
        marks << u"?"_s;
        args << id;
    }
    Result result = c.select(
        u"SELECT id, name FROM product_variants WHERE id IN ("_s + marks.join(u","_s) + u")"_s, args);
    const int id = result.column(u"id");
    const int name = result.column(u"name");
    while (result.next()) {
        names.insert(result.row().text(id), result.row().text(name));
    }
    return names;
}

} // namespace

void StockMovementRepository::insertMovement(
    Connection& tx, const StockMovement& movement, const QString& /*now*/)
{
    insert(tx, kTable, movement.toRow());
}

PagedResult<StockMovement> StockMovementRepository::listMovements(
    Connection& c, int page, const MovementFilter& filter)
{
    QStringList conditions;
    SqlArgs args;
    if (filter.productId) {
        conditions << u"product_id = ?"_s;
        args << *filter.productId;
    }
    if (filter.variantId) {
        conditions << u"variant_id = ?"_s;
        args << *filter.variantId;
    }
    if (filter.type) {
        conditions << u"type = ?"_s;
        args << *filter.type;
    }
    addDateRange(conditions, args, filter.from, filter.to);
    PagedResult<StockMovement> result = listPage<StockMovement>(
        c, kTable, joinConditions(conditions), args, u"created_at DESC"_s, page, kPageSize);

    QList<QString> ids;
    QSet<QString> seen;
    for (const StockMovement& movement : result.items) {
        if (movement.variantId && !seen.contains(*movement.variantId)) {
            seen.insert(*movement.variantId);
            ids << *movement.variantId;
        }
    }
    const QHash<QString, QString> names = variantNames(c, ids);
    for (StockMovement& movement : result.items) {
        if (movement.variantId) {
            const auto found = names.constFind(*movement.variantId);
            movement.variantName
                = found == names.cend() ? std::nullopt : std::optional<QString>(found.value());
        }
    }
    return result;
}

QCoro::Task<PagedResult<StockMovement>> StockMovementRepository::listMovements(
    int page, MovementFilter filter) const
{
    co_return co_await db().run([page, filter](Connection& c) { return listMovements(c, page, filter); });
}

} // namespace zavod

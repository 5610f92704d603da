/*
 * Writes single movements to the stock journal and reads it back in pages. listMovements gets a
 * row statement and a count statement from listMovementsSql, runs both on one connection and then
 * looks up variant names for the rows it got; listMovementsWithNames adds the product names. The
 * static methods work on a given connection, and the coroutine overloads run them as one database
 * job. Both statements have to filter alike, or the total stops matching the pages.
 */
#include "products/stock_movement_repository.h"

#include "products/product_repository.h"

#include <QHash>
#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"stock_movements"_s;

// Maps variant ids to names with one query. An id without a row is simply absent from the hash,
// which the caller has to expect. One placeholder is bound per id, so the length of the list sets
// the size of the statement; a journal page gives at most 50.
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

MovementListSql StockMovementRepository::listMovementsSql(int page, const MovementFilter& filter)
{
    // Ties on the millisecond keep the writing order; every index ends in the rowid, so the
    // tie-break costs no sort.
    static const QString kColumns = u"SELECT id, product_id, type, qty, stock_after, reason, reference_type, "
                                    "reference_id, user_id, created_at, variant_id, rowid AS seq "
                                    "FROM stock_movements WHERE "_s;
    static const QString kNewestFirst = u" ORDER BY created_at DESC, seq DESC LIMIT ? OFFSET ?"_s;

    // Kept apart from the other conditions because the range goes last in each WHERE, and its
    // arguments have to be bound in that same place.
    QStringList range;
    SqlArgs rangeArgs;
    addDateRange(range, rangeArgs, filter.from, filter.to);

    // The leading condition picks the index; the others carry a unary plus so that they filter
    // that index's range instead of competing for another index.
    QStringList conditions;
    SqlArgs args;
    bool byType = false;
    // The variant leads before the product, and the product before the type. With a variant and
    // the type "sale" the conditions are "variant_id = ?" and "+type = ?"; with the type alone it
    // is a plain "type = ?".
    if (filter.variantId) {
        conditions << u"variant_id = ?"_s;
        args << *filter.variantId;
        if (filter.productId) {
            conditions << u"+product_id = ?"_s;
            args << *filter.productId;
        }
    } else if (filter.productId) {
        conditions << u"product_id = ?"_s;
        args << *filter.productId;
    } else if (filter.type) {
        byType = true;
    }
    if (filter.type) {
        conditions << (byType ? u"type = ?"_s : u"+type = ?"_s);
        args << *filter.type;
    }

    MovementListSql sql;
    const int size = kPageSize;
    const qint64 offset = pageOffset(clampPage(page), size);
    if (!conditions.isEmpty()) {
        conditions << range;
        args << rangeArgs;
        const QString where = joinConditions(conditions);
        sql.select = kColumns + where + kNewestFirst;
        // The count takes its arguments without the page size and offset, as only the row
        // statement has placeholders for them.
        sql.selectArgs = args;
        sql.selectArgs << size << offset;
        sql.count = u"SELECT COUNT(*) AS n FROM stock_movements WHERE "_s + where;
        sql.countArgs = args;
        return sql;
    }

    // No item and no type: the type column holds one of eight values (its CHECK), so one arm per
    // type over the type index yields the whole journal, and the arms merge already in order.
    QStringList arm{u"type = ?"_s};
    arm << range;
    const QString armWhere = joinConditions(arm);
    QStringList arms;
    // Placeholders are positional, so each arm binds its own type and then the range again.
    // Without dates that gives eight types plus the size and offset added below, ten arguments.
    for (const QString& type : movementTypes()) {
        arms << kColumns + armWhere;
        sql.selectArgs << type << rangeArgs;
    }
    // The ORDER BY and LIMIT after the last arm apply to the whole union, not to that arm. They
    // can sort by rowid only because each arm selects it under the name seq.
    sql.select = arms.join(u" UNION ALL "_s) + kNewestFirst;
    sql.selectArgs << size << offset;

    // A total needs no order, so one IN list over the same types replaces the arms and the range
    // is bound only once.
    QStringList marks;
    for (const QString& type : movementTypes()) {
        marks << u"?"_s;
        sql.countArgs << type;
    }
    QStringList counted{u"type IN ("_s + marks.join(u", "_s) + u")"_s};
    counted << range;
    sql.countArgs << rangeArgs;
    sql.count = u"SELECT COUNT(*) AS n FROM stock_movements WHERE "_s + joinConditions(counted);
    return sql;
}

PagedResult<StockMovement> StockMovementRepository::listMovements(
    Connection& c, int page, const MovementFilter& filter)
{
    const MovementListSql sql = listMovementsSql(page, filter);
    PagedResult<StockMovement> result;
    result.page = clampPage(page);
    result.pageSize = kPageSize;
    result.items = c.select(sql.select, sql.selectArgs).all<StockMovement, RecordReader<StockMovement>>();
    Result total = c.select(sql.count, sql.countArgs);
    result.total = static_cast<int>(firstIntOrZero(total, u"n"));

    // Each variant is asked for once: a page with fifty movements of one variant binds a single
    // id.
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
    // The lambda holds its own copies of the page and filter, so the job does not depend on the
    // caller's objects.
    co_return co_await db().run([page, filter](Connection& c) { return listMovements(c, page, filter); });
}

MovementsPage StockMovementRepository::listMovementsWithNames(
    Connection& c, int page, const MovementFilter& filter)
{
    // The rows are read first because the product ids come from them. Unlike the variant ids
    // above, these may repeat: one is added per row.
    MovementsPage read{listMovements(c, page, filter), {}};
    QList<QString> ids;
    for (const StockMovement& movement : read.page.items) {
        ids << movement.productId;
    }
    read.productNames = ProductRepository::productNamesById(c, ids);
    return read;
}

QCoro::Task<MovementsPage> StockMovementRepository::listMovementsWithNames(
    int page, MovementFilter filter) const
{
    co_return co_await db().run(
        [page, filter](Connection& c) { return listMovementsWithNames(c, page, filter); });
}

} // namespace zavod

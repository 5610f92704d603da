/*
 * Reads and writes the café tables in two layers. The static functions do the work on a connection
 * the caller gives, so several of them can be combined in one write; the coroutines below run them
 * through db().run() or write(). Creating and updating follow one path: validate, look for the
 * name, write with a unique-index failure turned into the same conflict message, then read the row
 * back. The write coroutines also pass a second function that builds the notice from the stored
 * result.
 */
#include "cafe/cafe_table_repository.h"

#include "cafe/table_rules.h"
#include "core/errors.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"cafe_tables"_s;

// The table under the "t_" aliases, its open order under the order's own column names, and the
// order's waiter name, table name and line counts. The join condition repeats the predicate of
// idx_orders_active_table word for word so that each table finds its open order through that
// partial index instead of walking the closed orders.
const QString kTablesWithOrdersSelect = uR"sql(SELECT t.id AS t_id, t.name AS t_name, t.area AS t_area,
    t.seats AS t_seats, t.position AS t_position, t.is_active AS t_active, t.created_at AS t_created,
    t.updated_at AS t_updated, o.*, w.full_name AS waiter_name, t.name AS table_name,
    (SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) AS item_count,
    (SELECT COALESCE(SUM(i.qty), 0) FROM order_items i WHERE i.order_id = o.id) AS unit_count
FROM cafe_tables t
LEFT JOIN orders o ON o.table_id = t.id AND o.status IN ('open','bill_requested','billed')
LEFT JOIN waiters w ON w.id = o.waiter_id
)sql"_s;

// Being noreturn, it lets callers such as existingTable() use the value after the check without
// another branch.
[[noreturn]] void throwNotFound(const QString& id)
{
    throw NotFoundException(u"Table "_s + id + u" not found"_s);
}

// The write functions also end with this, so that their callers get the row as the database holds
// it and not the values that were sent.
CafeTable existingTable(Connection& c, const QString& id)
{
    std::optional<CafeTable> table = CafeTableRepository::getById(c, id);
    if (!table) {
        throwNotFound(id);
    }
    return *std::move(table);
}

// The unique name index decides a name taken by a write the look-up could not see.
template <typename F> auto mappingTakenName(F&& write, const QString& name)
{
    try {
        return write();
    } catch (const AppException&) {
        // Application errors already say what went wrong and pass unchanged; only a
        // unique-constraint failure is translated below, and any other exception is rethrown as it
        // came.
        throw;
    } catch (const std::exception& e) {
        if (isUniqueConstraintFailure(e)) {
            throw ConflictException(tableNameTakenMessage(name));
        }
        throw;
    }
}

// Counts deactivated tables too, since their names stay taken.
bool nameUsed(Connection& c, const QString& name)
{
    return BaseRepository::count(c, kTable, u"name = ?"_s, {name}) > 0;
}

// The id goes both into the notice and into its single tables event. A batch passes none, because
// its notice stands for several tables.
WriteNotice tableNotice(const QString& action, const QString& details, const std::optional<QString>& id)
{
    return {action, details, u"table"_s, id, {{DataDomain::tables, action, id}}};
}

} // namespace

std::optional<CafeTable> CafeTableRepository::getById(Connection& c, const QString& id)
{
    return findById<CafeTable>(c, kTable, id);
}

// Filters by id alone, so a deactivated table is found as well, unlike in listTablesWithOrders().
// LIMIT 1 holds the result to one row even if the join matched more than one order.
std::optional<TableWithOrder> CafeTableRepository::getTableWithOrder(Connection& c, const QString& id)
{
    return c.select(kTablesWithOrdersSelect + u"WHERE t.id = ? LIMIT 1"_s, {id})
        .first<TableWithOrder, RecordReader<TableWithOrder>>();
}

// The left join keeps tables without an active order in the list; their order columns are NULL and
// their line counts 0.
QList<TableWithOrder> CafeTableRepository::listTablesWithOrders(Connection& c)
{
    return c
        .select(
            kTablesWithOrdersSelect + u"WHERE t.is_active = 1 ORDER BY t.position ASC, t.name ASC LIMIT ?"_s,
            {kMaxFloorTables})
        .all<TableWithOrder, RecordReader<TableWithOrder>>();
}

// Returns nothing: coming back normally means the name is free, and a taken one throws
// ConflictException. With `activeOnly` deactivated tables are not looked at, and the table
// `ignoreId` may hold the name itself.
void CafeTableRepository::isNameTaken(
    Connection& c, const QString& name, bool activeOnly, const std::optional<QString>& ignoreId)
{
    QueryOptions options;
    options.columns = {u"id"_s, u"is_active"_s};
    options.where = activeOnly ? u"name = ? AND is_active = 1"_s : u"name = ?"_s;
    options.args = {name};
    // Two rows are enough: one may be the ignored table, and a second must then be another one.
    // With `ignoreId` "A", the rows "A" and "B" throw at "B", while "A" alone passes.
    options.limit = 2;
    Result result = c.selectFrom(kTable, options);
    const int idColumn = result.column(u"id");
    while (result.next()) {
        if (!ignoreId || result.row().text(idColumn) != *ignoreId) {
            throw ConflictException(tableNameTakenMessage(name));
        }
    }
}

// Areas of deactivated tables are left out, so an area disappears from the list with its last
// active table. NOCASE sorts "bar" before "Terrace" although capitals come first in plain byte
// order.
QStringList CafeTableRepository::listAreas(Connection& c)
{
    Result result
        = c.select(u"SELECT DISTINCT area FROM cafe_tables WHERE is_active = 1 AND area IS NOT NULL "
                   u"AND area <> '' ORDER BY area COLLATE NOCASE LIMIT ?"_s,
            {kMaxAreas});
    QStringList areas;
    while (result.next()) {
        areas << result.row().text(0);
    }
    return areas;
}

PagedResult<CafeTable> CafeTableRepository::search(
    Connection& c, bool includeInactive, int page, const std::optional<QString>& text)
{
    QStringList conditions;
    SqlArgs args;
    if (!includeInactive) {
        conditions << u"is_active = 1"_s;
    }
    // Text that is missing or only spaces adds no condition, so the whole list is paged.
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        conditions << u"(name LIKE ? ESCAPE '\\' OR area LIKE ? ESCAPE '\\')"_s;
        // Matches beginnings only: " ter " becomes "ter%" and finds "Terrace" but not "Winter".
        // escapeLike() goes with the ESCAPE clause, so a typed % or _ is taken literally. The
        // pattern is added twice, once for each placeholder.
        const QString pattern = escapeLike(trimmed) + u'%';
        args << pattern << pattern;
    }
    return listPage<CafeTable>(
        c, kTable, joinConditions(conditions), args, u"position ASC, name ASC"_s, page, kSearchPageSize);
}

// Keeps an id the caller has set and makes one only when it is empty. The name is stored in the
// form validateTableName() returns, and a blank area is stored as NULL.
CafeTable CafeTableRepository::create(
    Connection& tx, const CafeTable& table, const Actor& /*actor*/, QString now)
{
    const QString name = validateTableName(table.name);
    validateSeats(table.seats);
    isNameTaken(tx, name);
    CafeTable stored = table;
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    stored.name = name;
    stored.area = trimToNull(table.area);
    QVariantMap values = stored.toRow();
    // toRow() has filled in the times of the struct; these inserts replace them, so whatever times
    // the caller's table carried are not stored.
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    mappingTakenName([&] { return tx.insert(kTable, values); }, name);
    return existingTable(tx, stored.id);
}

// The active flag and the creation time are not among the values, so a caller's outdated copy
// cannot change them; the flag changes only through deactivate() and reactivate().
CafeTable CafeTableRepository::update(
    Connection& tx, const CafeTable& table, const Actor& /*actor*/, QString now)
{
    const QString name = validateTableName(table.name);
    validateSeats(table.seats);
    // The table's own id is ignored, so saving it under its present name is no conflict.
    isNameTaken(tx, name, false, table.id);
    const QVariantMap values{
        {u"name"_s, name},
        {u"area"_s, optionalValue(trimToNull(table.area))},
        {u"seats"_s, table.seats},
        {u"position"_s, table.position},
        {u"updated_at"_s, now},
    };
    const int changed
        = mappingTakenName([&] { return tx.update(kTable, values, u"id = ?"_s, {table.id}); }, name);
    // The count is of rows matched by the id, so zero means there is no such table. The name check
    // runs first, so an unknown id with a taken name reports the conflict instead.
    if (changed == 0) {
        throwNotFound(table.id);
    }
    return existingTable(tx, table.id);
}

// Tries exactly `count` numbers and skips taken names without making up for them: prefix "T",
// count 3 and first number 5, with "T6" taken, give "T5" and "T7". With 10 as the highest position
// they get 11 and 12, since a skipped name uses up no position. The prefix is trimmed, so "Table "
// gives "Table5". A name that breaks the rules throws and ends the batch.
QList<CafeTable> CafeTableRepository::createMany(Connection& tx, const QString& prefix, int count,
    const std::optional<QString>& area, int seats, int firstNumber, const Actor& /*actor*/, QString now)
{
    if (count < 1 || count > kMaxQuickAdd) {
        throw ValidationException(
            trWithFallback(u"tables.error.countRange"_s, u"Choose between 1 and 100 tables."_s));
    }
    validateSeats(seats);
    // Deactivated tables count here too, so new tables are placed after them as well; an empty
    // table list starts from 0.
    Result highest = tx.select(u"SELECT COALESCE(MAX(position), 0) AS highest FROM cafe_tables"_s);
    qint64 position = firstIntOrZero(highest, u"highest");
    const QString stem = prefix.trimmed();
    const std::optional<QString> storedArea = trimToNull(area);
    const QDateTime stamp = parseIso(now).toUTC();
    QList<CafeTable> created;
    // Counts in 64 bits, because a first number near the upper limit of int plus `count` would
    // overflow.
    for (qint64 k = firstNumber; k < qint64(firstNumber) + count; ++k) {
        const QString name = (stem + QString::number(k)).trimmed();
        if (name.isEmpty() || nameUsed(tx, name)) {
            continue;
        }
        // A long prefix must not store a name the rules would refuse from the form.
        validateTableName(name);
        CafeTable table;
        table.id = newId();
        table.name = name;
        table.area = storedArea;
        table.seats = seats;
        table.position = static_cast<int>(++position);
        table.isActive = true;
        table.createdAt = stamp;
        table.updatedAt = stamp;
        QVariantMap values = table.toRow();
        // The given text is stored as it is, while the parsed `stamp` serves only the structs that
        // are returned, which are not read back from the database.
        values.insert(u"created_at"_s, now);
        values.insert(u"updated_at"_s, now);
        mappingTakenName([&] { return tx.insert(kTable, values); }, name);
        created << table;
    }
    return created;
}

// Refuses while the table's order is open. A table that is already inactive passes again and
// merely gets a new update time.
CafeTable CafeTableRepository::deactivate(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const std::optional<TableWithOrder> current = getTableWithOrder(tx, id);
    if (!current) {
        throwNotFound(id);
    }
    if (current->order && current->order->isOpen()) {
        throw ConflictException(trWithFallback(u"tables.error.busy"_s,
            u"Table \"@name\" has an open order. Close it first."_s, {{u"name"_s, current->table.name}}));
    }
    updateById(tx, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
    return existingTable(tx, id);
}

CafeTable CafeTableRepository::reactivate(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const CafeTable table = existingTable(tx, id);
    // Only active tables are checked for the name, and this one is left out, so reactivating a
    // table that is already active passes.
    isNameTaken(tx, table.name, true, id);
    updateById(tx, kTable, id, {{u"is_active"_s, 1}, {u"updated_at"_s, now}});
    return existingTable(tx, id);
}

QCoro::Task<std::optional<CafeTable>> CafeTableRepository::getById(QString id) const
{
    // The lambda holds its own copy of the id, and its call with a Connection picks the static
    // overload, which does the reading. The other read coroutines work the same way.
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<std::optional<TableWithOrder>> CafeTableRepository::getTableWithOrder(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getTableWithOrder(c, id); });
}

QCoro::Task<QList<TableWithOrder>> CafeTableRepository::listTablesWithOrders() const
{
    co_return co_await db().run([](Connection& c) { return listTablesWithOrders(c); });
}

QCoro::Task<> CafeTableRepository::isNameTaken(
    QString name, bool activeOnly, std::optional<QString> ignoreId) const
{
    co_await db().run(
        [name, activeOnly, ignoreId](Connection& c) { isNameTaken(c, name, activeOnly, ignoreId); });
}

QCoro::Task<QStringList> CafeTableRepository::listAreas() const
{
    co_return co_await db().run([](Connection& c) { return listAreas(c); });
}

QCoro::Task<PagedResult<CafeTable>> CafeTableRepository::search(
    bool includeInactive, int page, std::optional<QString> text) const
{
    co_return co_await db().run(
        [includeInactive, page, text](Connection& c) { return search(c, includeInactive, page, text); });
}

// The first function does the write and the second describes it. The notice is made from the
// stored row, so it carries the validated name and the id even when the caller gave none.
QCoro::Task<CafeTable> CafeTableRepository::create(CafeTable table) const
{
    co_return co_await write(
        currentActor(),
        [table](
            Connection& tx, const Actor& actor, const QString& now) { return create(tx, table, actor, now); },
        [](const CafeTable& stored) {
            return tableNotice(u"table.create"_s, u"Table \""_s + stored.name + u"\" created"_s, stored.id);
        });
}

// Yields no value: the row that the static update() reads back serves only the notice.
QCoro::Task<> CafeTableRepository::update(CafeTable table) const
{
    co_await write(
        currentActor(),
        [table](
            Connection& tx, const Actor& actor, const QString& now) { return update(tx, table, actor, now); },
        [](const CafeTable& stored) {
            return tableNotice(u"table.update"_s, u"Table \""_s + stored.name + u"\" updated"_s, stored.id);
        });
}

QCoro::Task<QList<CafeTable>> CafeTableRepository::createMany(
    QString prefix, int count, std::optional<QString> area, int seats, int firstNumber) const
{
    co_return co_await write(
        currentActor(),
        [prefix, count, area, seats, firstNumber](Connection& tx, const Actor& actor, const QString& now) {
            return createMany(tx, prefix, count, area, seats, firstNumber, actor, now);
        },
        [](const QList<CafeTable>& created) {
            // When all the names were taken nothing was stored, so the notice stays empty; first()
            // and last() below also need at least one element.
            if (created.isEmpty()) {
                return WriteNotice{};
            }
            // Two tables "T5" and "T7" read as "2 table(s) created (T5 … T7)", which names the
            // ends and does not promise the numbers between them.
            return tableNotice(u"table.create"_s,
                QString::number(created.size()) + u" table(s) created ("_s + created.first().name
                    + u" \u2026 "_s + created.last().name + u")"_s,
                std::nullopt);
        });
}

// The caller gives only an id, so the name in the notice comes from the row read back after the
// change.
QCoro::Task<> CafeTableRepository::deactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            return deactivate(tx, id, actor, now);
        },
        [](const CafeTable& table) {
            return tableNotice(
                u"table.deactivate"_s, u"Table \""_s + table.name + u"\" deactivated"_s, table.id);
        });
}

// Reports an action of its own, so listeners can tell it from a table.update although both write
// to the same row.
QCoro::Task<> CafeTableRepository::reactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            return reactivate(tx, id, actor, now);
        },
        [](const CafeTable& table) {
            return tableNotice(
                u"table.reactivate"_s, u"Table \""_s + table.name + u"\" reactivated"_s, table.id);
        });
}

} // namespace zavod

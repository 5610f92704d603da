#include "data/connection.h"

#include "data/sql_text_cache.h"
#include "data/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

void requireIdentifier(const QString& name)
{
    if (!isPlainIdentifier(name)) {
        throw std::invalid_argument("not a plain SQL identifier: " + name.toStdString());
    }
}

// Identifiers are checked before use; the quotes keep names that SQLite also knows as keywords
// ("key", "order") usable.
QString quoted(const QString& identifier)
{
    requireIdentifier(identifier);
    return u'"' + identifier + u'"';
}

// glibc hands the free top of a heap back to the system once it passes the trim threshold (128
// KiB at first), and allocations bigger than the map threshold get fresh pages of their own; either
// way the next use takes the memory back page fault by page fault. The data layer crosses both
// lines all the time: SQLite builds a small table for each CHECK constraint's IN list and frees it
// at the end of the statement, so a checkout paid for those pages again with every statement
// (several times its SQL), and a list of a few thousand records paid for every page of its
// growing buffer. Keeping up to 32 MiB of freed memory for reuse ends that; blocks over 4 MiB
// still go straight back to the system when freed. Once per process, with the first connection.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        constexpr int kTrimThreshold = 32 * 1024 * 1024;
        constexpr int kMapThreshold = 4 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit()) {
        return false;
    }
    for (const QChar c : name) {
        const bool plain
            = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

Connection::Connection(const QString& path)
    : m_db(
        std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE))
    , m_texts(std::make_unique<SqlTextCache>())
    , m_statements(std::make_unique<StatementCache>(m_db->getHandle()))
{
    keepFreedMemoryForReuse();
}

Connection::~Connection() = default;

Result Connection::selectFrom(const QString& table, const QueryOptions& options)
{
    const SqlShape shape{.kind = SqlShape::Kind::select,
        .table = table,
        .columns = options.columns,
        .where = options.where,
        .orderBy = options.orderBy,
        .paging = options.offset ? SqlShape::Paging::limitAndOffset
            : options.limit      ? SqlShape::Paging::limit
                                 : SqlShape::Paging::none};
    const QString sql = m_texts->text(shape, [&] {
        QString text = u"SELECT "_s + (options.columns.isEmpty() ? u"*"_s : options.columns.join(u", "_s))
            + u" FROM "_s + quoted(table);
        if (!options.where.isEmpty()) {
            text += u" WHERE "_s + options.where;
        }
        if (!options.orderBy.isEmpty()) {
            text += u" ORDER BY "_s + options.orderBy;
        }
        // SQLite only accepts OFFSET after a LIMIT.
        if (shape.paging != SqlShape::Paging::none) {
            text += u" LIMIT ?"_s;
        }
        if (shape.paging == SqlShape::Paging::limitAndOffset) {
            text += u" OFFSET ?"_s;
        }
        return text;
    });
    if (shape.paging == SqlShape::Paging::none) {
        return select(sql, options.args);
    }
    SqlArgs args = options.args;
    // -1 means no limit.
    args.append(options.limit ? *options.limit : -1);
    if (options.offset) {
        args.append(*options.offset);
    }
    return select(sql, args);
}

Result Connection::select(const QString& sql, const SqlArgs& args)
{
    return m_statements->open(sql, args);
}

ValueRows Connection::query(const QString& table, const QueryOptions& options)
{
    return selectFrom(table, options).all<ValueRow, ValuesReader>();
}

ValueRows Connection::rawQuery(const QString& sql, const SqlArgs& args)
{
    return select(sql, args).all<ValueRow, ValuesReader>();
}

qint64 Connection::insert(const QString& table, const QVariantMap& values, InsertMode mode)
{
    return insertValues(table, values.keys(), values.values(), mode);
}

qint64 Connection::insertValues(
    const QString& table, const QStringList& columns, const SqlArgs& values, InsertMode mode)
{
    if (columns.isEmpty()) {
        throw std::invalid_argument("insert without values into " + table.toStdString());
    }
    if (columns.size() != values.size()) {
        throw std::invalid_argument("insert of " + std::to_string(columns.size()) + " columns with "
            + std::to_string(values.size()) + " values into " + table.toStdString());
    }
    const SqlShape shape{
        .kind = mode == InsertMode::orReplace ? SqlShape::Kind::insertOrReplace : SqlShape::Kind::insert,
        .table = table,
        .columns = columns};
    const QString sql = m_texts->text(shape, [&] {
        QStringList quotedColumns;
        QStringList marks;
        for (const QString& column : columns) {
            quotedColumns.append(quoted(column));
            marks.append(u"?"_s);
        }
        const QString verb = mode == InsertMode::orReplace ? u"INSERT OR REPLACE INTO "_s : u"INSERT INTO "_s;
        return verb + quoted(table) + u" ("_s + quotedColumns.join(u", "_s) + u") VALUES ("_s
            + marks.join(u", "_s) + u")"_s;
    });
    execute(sql, values);
    return m_db->getLastInsertRowid();
}

int Connection::update(
    const QString& table, const QVariantMap& values, const QString& where, const SqlArgs& args)
{
    return updateValues(table, values.keys(), values.values(), where, args);
}

int Connection::updateValues(const QString& table, const QStringList& columns, const SqlArgs& values,
    const QString& where, const SqlArgs& args)
{
    if (columns.isEmpty()) {
        throw std::invalid_argument("update without values of " + table.toStdString());
    }
    if (columns.size() != values.size()) {
        throw std::invalid_argument("update of " + std::to_string(columns.size()) + " columns with "
            + std::to_string(values.size()) + " values of " + table.toStdString());
    }
    const SqlShape shape{.kind = SqlShape::Kind::update, .table = table, .columns = columns, .where = where};
    const QString sql = m_texts->text(shape, [&] {
        QStringList assignments;
        for (const QString& column : columns) {
            assignments.append(quoted(column) + u" = ?"_s);
        }
        QString text = u"UPDATE "_s + quoted(table) + u" SET "_s + assignments.join(u", "_s);
        if (!where.isEmpty()) {
            text += u" WHERE "_s + where;
        }
        return text;
    });
    SqlArgs bound = values;
    bound.append(args);
    execute(sql, bound);
    return sqlite3_changes(m_db->getHandle());
}

int Connection::remove(const QString& table, const QString& where, const SqlArgs& args)
{
    const SqlShape shape{.kind = SqlShape::Kind::remove, .table = table, .where = where};
    const QString sql = m_texts->text(shape, [&] {
        QString text = u"DELETE FROM "_s + quoted(table);
        if (!where.isEmpty()) {
            text += u" WHERE "_s + where;
        }
        return text;
    });
    execute(sql, args);
    return sqlite3_changes(m_db->getHandle());
}

void Connection::execute(const QString& sql, const SqlArgs& args)
{
    Result result = select(sql, args);
    while (result.next()) { }
}

void Connection::batch(const QList<std::pair<QString, SqlArgs>>& statements)
{
    execute(u"SAVEPOINT batch"_s);
    try {
        for (const auto& [sql, args] : statements) {
            execute(sql, args);
        }
    } catch (...) {
        // Undo this batch only; a caller's surrounding transaction stays open.
        if (inTransaction()) {
            m_db->tryExec("ROLLBACK TO batch");
            m_db->tryExec("RELEASE batch");
        }
        throw;
    }
    execute(u"RELEASE batch"_s);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

SQLite::Database& Connection::raw()
{
    return *m_db;
}

int Connection::cachedStatementCount() const
{
    return m_statements->size();
}

int Connection::cachedTextCount() const
{
    return m_texts->size();
}

bool isUniqueConstraintFailure(const std::exception& error)
{
    return QString::fromUtf8(error.what()).contains(u"UNIQUE constraint failed: "_s, Qt::CaseInsensitive);
}

} // namespace zavod

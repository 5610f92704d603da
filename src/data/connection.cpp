#include "data/connection.h"

#include "data/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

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
    , m_statements(std::make_unique<StatementCache>(m_db->getHandle()))
{
}

Connection::~Connection() = default;

Result Connection::selectFrom(const QString& table, const QueryOptions& options)
{
    QString sql = u"SELECT "_s + (options.columns.isEmpty() ? u"*"_s : options.columns.join(u", "_s))
        + u" FROM "_s + quoted(table);
    SqlArgs args = options.args;
    if (!options.where.isEmpty()) {
        sql += u" WHERE "_s + options.where;
    }
    if (!options.orderBy.isEmpty()) {
        sql += u" ORDER BY "_s + options.orderBy;
    }
    if (options.limit || options.offset) {
        // SQLite only accepts OFFSET after a LIMIT; -1 means no limit.
        sql += u" LIMIT ?"_s;
        args.append(options.limit ? *options.limit : -1);
        if (options.offset) {
            sql += u" OFFSET ?"_s;
            args.append(*options.offset);
        }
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
    if (values.isEmpty()) {
        throw std::invalid_argument("insert without values into " + table.toStdString());
    }
    QStringList columns;
    QStringList marks;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(quoted(it.key()));
        marks.append(u"?"_s);
        args.append(it.value());
    }
    const QString verb = mode == InsertMode::orReplace ? u"INSERT OR REPLACE INTO "_s : u"INSERT INTO "_s;
    execute(verb + quoted(table) + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
            + u")"_s,
        args);
    return m_db->getLastInsertRowid();
}

int Connection::update(
    const QString& table, const QVariantMap& values, const QString& where, const SqlArgs& args)
{
    if (values.isEmpty()) {
        throw std::invalid_argument("update without values of " + table.toStdString());
    }
    QStringList assignments;
    SqlArgs bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments.append(quoted(it.key()) + u" = ?"_s);
        bound.append(it.value());
    }
    bound.append(args);
    QString sql = u"UPDATE "_s + quoted(table) + u" SET "_s + assignments.join(u", "_s);
    if (!where.isEmpty()) {
        sql += u" WHERE "_s + where;
    }
    execute(sql, bound);
    return sqlite3_changes(m_db->getHandle());
}

int Connection::remove(const QString& table, const QString& where, const SqlArgs& args)
{
    QString sql = u"DELETE FROM "_s + quoted(table);
    if (!where.isEmpty()) {
        sql += u" WHERE "_s + where;
    }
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

bool isUniqueConstraintFailure(const std::exception& error)
{
    return QString::fromUtf8(error.what()).contains(u"UNIQUE constraint failed: "_s, Qt::CaseInsensitive);
}

} // namespace zavod

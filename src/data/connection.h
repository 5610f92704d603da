#pragma once

#include "data/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace SQLite {
class Database;
}

namespace zavod {

class SqlTextCache;
class StatementCache;

// A result row as a map, column name -> value (a null QVariant, qint64, double, QString or
// QByteArray, as SQLite stored them). Only for code that must handle any table; records are read
// through `Result` and `Row`.
using ValueRow = QVariantMap;
using ValueRows = QList<ValueRow>;
// Values bound to the "?" placeholders in order. A bool binds as 1 or 0; a null or invalid
// QVariant as NULL. Any other type than bool, integers, double, QString and QByteArray is refused.
using SqlArgs = QVariantList;

// The braces let callers name only what they need: {.where = u"id = ?"_s, .args = {id}}.
struct QueryOptions {
    QStringList columns{}; // empty = "*"; columns or expressions written in code
    QString where{}; // with "?" placeholders
    SqlArgs args{};
    QString orderBy{};
    std::optional<int> limit{};
    std::optional<qint64> offset{};
};

enum class InsertMode { plain, orReplace };

// The program's one SQLite connection. It lives on the database thread and is only handed to
// code running inside a `DatabaseService` job. Table and column names come from code constants
// (they are checked to be plain identifiers); every value is bound, never written into SQL.
// Errors surface as SQLite::Exception (a std::runtime_error) with SQLite's message. Statements are
// prepared once and kept (see `StatementCache`) until the connection closes, and the text the
// connection writes for a table, its columns and clauses is written once (see `SqlTextCache`).
class Connection {
public:
    // Opens (and creates when missing) the file at `path`.
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Any SELECT or PRAGMA, read row by row. The result must end before the connection does.
    Result select(const QString& sql, const SqlArgs& args = {});
    // SELECT <columns> FROM <table> [WHERE] [ORDER BY] [LIMIT/OFFSET], read row by row.
    Result selectFrom(const QString& table, const QueryOptions& options = {});
    // The same as maps of every column, for code that must handle any table (inspection, tests).
    ValueRows query(const QString& table, const QueryOptions& options = {});
    ValueRows rawQuery(const QString& sql, const SqlArgs& args = {});
    // Returns the rowid of the new row.
    qint64 insert(const QString& table, const QVariantMap& values, InsertMode mode = InsertMode::plain);
    // Returns the number of changed rows.
    int update(
        const QString& table, const QVariantMap& values, const QString& where, const SqlArgs& args = {});
    // The same two with the columns and their values in two lists of one order, for a record that
    // knows its columns: no map is built per row. std::invalid_argument when the lengths differ.
    qint64 insertValues(const QString& table, const QStringList& columns, const SqlArgs& values,
        InsertMode mode = InsertMode::plain);
    int updateValues(const QString& table, const QStringList& columns, const SqlArgs& values,
        const QString& where, const SqlArgs& args = {});
    // Returns the number of deleted rows.
    int remove(const QString& table, const QString& where, const SqlArgs& args = {});
    // One statement of any kind.
    void execute(const QString& sql, const SqlArgs& args = {});
    // Applies the statements together: all of them or, when one fails, none (a savepoint, so it
    // nests inside a caller's transaction or starts its own).
    void batch(const QList<std::pair<QString, SqlArgs>>& statements);

    bool inTransaction() const;
    SQLite::Database& raw();
    // How many prepared statements are kept for reuse.
    int cachedStatementCount() const;
    // How many generated statement texts (inserts, updates, deletes, selects of a table) are kept.
    int cachedTextCount() const;

private:
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<SqlTextCache> m_texts;
    // Declared after the database so that its statements are finalized before the file closes.
    std::unique_ptr<StatementCache> m_statements;
};

// True for a name made of ASCII letters, digits and "_" that does not start with a digit: the
// only table and column names the connection writes into SQL.
bool isPlainIdentifier(const QString& name);

// True for SQLite's refusal of a row that breaks a UNIQUE constraint or index, told by its message
// ("UNIQUE constraint failed: users.username"), in any letter case.
bool isUniqueConstraintFailure(const std::exception& error);

} // namespace zavod

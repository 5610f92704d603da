#include "data/connection.h"

#include <QMetaType>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <limits>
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

// One prepared statement, finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
        : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        const int rc
            = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK) {
            throw SQLite::Exception(db, rc);
        }
        if (m_stmt == nullptr) {
            throw std::invalid_argument("empty SQL statement");
        }
        // SQLite would silently ignore everything after the first statement.
        for (const char* rest = tail; rest != nullptr && *rest != '\0'; ++rest) {
            if (*rest != ';' && *rest != ' ' && *rest != '\n' && *rest != '\t' && *rest != '\r') {
                // The destructor does not run for a constructor that throws.
                sqlite3_finalize(m_stmt);
                throw std::invalid_argument("more than one SQL statement in: " + text.toStdString());
            }
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindAll(const SqlArgs& args)
    {
        if (args.size() != sqlite3_bind_parameter_count(m_stmt)) {
            throw std::invalid_argument("statement expects "
                + std::to_string(sqlite3_bind_parameter_count(m_stmt)) + " values, got "
                + std::to_string(args.size()));
        }
        for (int i = 0; i < args.size(); ++i) {
            bind(i + 1, args.at(i));
        }
    }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw SQLite::Exception(m_db, rc);
    }

    Row row() const
    {
        Row out;
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            out.insert(QString::fromUtf8(sqlite3_column_name(m_stmt, i)), value(i));
        }
        return out;
    }

    Rows allRows()
    {
        Rows rows;
        while (step()) {
            rows.append(row());
        }
        return rows;
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK) {
            throw SQLite::Exception(m_db, rc);
        }
    }

    void bind(int index, const QVariant& value)
    {
        if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
            check(sqlite3_bind_null(m_stmt, index));
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            check(sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0));
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            check(sqlite3_bind_int64(m_stmt, index, value.toLongLong()));
            return;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong unsignedValue = value.toULongLong();
            if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                throw std::invalid_argument("integer too large for SQLite");
            }
            check(sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(unsignedValue)));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            check(sqlite3_bind_double(m_stmt, index, value.toDouble()));
            return;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            check(sqlite3_bind_text64(m_stmt, index, text.constData(),
                static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            check(sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT));
            return;
        }
        default:
            // Dates and times in particular: stored times are always the text of `dateParam`.
            throw std::invalid_argument(std::string("unsupported SQL value type ") + value.typeName());
        }
    }

    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
        }
        default:
            return QVariant();
        }
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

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
{
}

Connection::~Connection() = default;

Rows Connection::query(const QString& table, const QueryOptions& options)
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
    return rawQuery(sql, args);
}

Rows Connection::rawQuery(const QString& sql, const SqlArgs& args)
{
    Statement statement(m_db->getHandle(), sql);
    statement.bindAll(args);
    return statement.allRows();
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
    Statement statement(m_db->getHandle(), sql);
    statement.bindAll(args);
    while (statement.step()) { }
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

bool isUniqueConstraintFailure(const std::exception& error)
{
    return QString::fromUtf8(error.what()).contains(u"UNIQUE constraint failed: "_s, Qt::CaseInsensitive);
}

} // namespace zavod

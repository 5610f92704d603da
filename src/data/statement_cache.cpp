/*
 * Prepares SQL statements, binds their values and keeps the statements for reuse. open() takes an
 * idle statement from the cache or prepares one, then wraps it in a Result, which hands it back
 * through release() when it ends. The list holds the entries in order of use and the hash finds
 * them by SQL text, so both have to change together. The inUse flag ties the parts together: a
 * marked entry is neither shared, evicted nor cleared.
 */
#include "data/statement_cache.h"

#include <QMetaType>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace zavod {

namespace {

// The exception takes its message from the connection, so this has to run right after the call
// that failed, before another call replaces the message.
void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK) {
        throw SQLite::Exception(db, rc);
    }
}

void bind(sqlite3* db, sqlite3_stmt* statement, int index, const QVariant& value)
{
    // Only an invalid or nullptr variant becomes NULL. A variant holding a null QString is still
    // valid and goes on to the text case.
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        check(db, sqlite3_bind_null(statement, index));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        check(db, sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0));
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
        check(db, sqlite3_bind_int64(statement, index, value.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // SQLite integers are signed 64-bit: 9223372036854775807 is accepted, and one more would
        // turn negative in the cast, so it is refused.
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            throw std::invalid_argument("integer too large for SQLite");
        }
        check(db, sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(unsignedValue)));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        check(db, sqlite3_bind_double(statement, index, value.toDouble()));
        return;
    case QMetaType::QString: {
        // The UTF-8 copy dies at the end of this case, so SQLITE_TRANSIENT makes SQLite take a
        // copy of its own. The same holds for the bytes below.
        const QByteArray text = value.toString().toUtf8();
        check(db,
            sqlite3_bind_text64(statement, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                SQLITE_TRANSIENT, SQLITE_UTF8));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        check(db,
            sqlite3_bind_blob64(statement, index, bytes.constData(),
                static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    default:
        // Dates and times in particular: stored times are always the text of `dateParam`.
        throw std::invalid_argument(std::string("unsupported SQL value type ") + value.typeName());
    }
}

void bindAll(sqlite3* db, sqlite3_stmt* statement, const QVariantList& args)
{
    // SQLite treats an unbound placeholder as NULL, so without this check a forgotten value would
    // be stored or compared as NULL without an error.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (args.size() != expected) {
        throw std::invalid_argument(
            "statement expects " + std::to_string(expected) + " values, got " + std::to_string(args.size()));
    }
    // SQLite counts placeholders from 1, so args[0] goes to index 1.
    for (int i = 0; i < args.size(); ++i) {
        bind(db, statement, i + 1, args.at(i));
    }
}

} // namespace

StatementCache::StatementCache(sqlite3* db, int capacity)
    : m_db(db)
    , m_capacity(capacity < 1 ? 1 : capacity)
{
}

StatementCache::~StatementCache()
{
    for (CachedStatement& entry : m_entries) {
        sqlite3_finalize(entry.statement);
    }
}

// The caller owns the returned statement. Each path that throws leaves no statement behind.
sqlite3_stmt* StatementCache::prepare(const QString& sql) const
{
    // Kept in a local because the tail pointer checked below points into this buffer.
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* statement = nullptr;
    const int rc
        = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        throw SQLite::Exception(m_db, rc);
    }
    // SQLite reports success but gives no statement for text that holds only spaces or comments.
    if (statement == nullptr) {
        throw std::invalid_argument("empty SQL statement");
    }
    // SQLite would silently ignore everything after the first statement.
    for (const char* rest = tail; rest != nullptr && *rest != '\0'; ++rest) {
        // "SELECT 1;" followed by a line break passes, but a comment after the semicolon is
        // refused like a second statement.
        if (*rest != ';' && *rest != ' ' && *rest != '\n' && *rest != '\t' && *rest != '\r') {
            sqlite3_finalize(statement);
            throw std::invalid_argument("more than one SQL statement in: " + text.toStdString());
        }
    }
    return statement;
}

Result StatementCache::open(const QString& sql, const QVariantList& args)
{
    CachedStatement* cached = nullptr;
    sqlite3_stmt* statement = nullptr;
    const auto found = m_bySql.constFind(sql);
    if (found != m_bySql.cend() && !(*found)->inUse) {
        // Splicing moves the entry to the front without invalidating list iterators, so the one
        // stored in the hash stays right.
        m_entries.splice(m_entries.begin(), m_entries, *found);
        cached = &*m_entries.begin();
        statement = cached->statement;
    } else {
        // Prepared before the cache is touched, so SQL that is refused leaves no entry.
        statement = prepare(sql);
        if (found == m_bySql.cend()) {
            // Marked in use first so that the eviction below never picks it.
            m_entries.push_front(CachedStatement{sql, statement, true});
            m_bySql.insert(sql, m_entries.begin());
            cached = &m_entries.front();
            evictBeyondCapacity();
        }
        // Otherwise the cached one is busy in an enclosing loop: this use keeps its own.
    }
    if (cached != nullptr) {
        cached->inUse = true;
    }
    // From here the result owns the statement and gives it back on every path.
    Result result(this, cached, statement);
    // If a value is refused here, the statement goes back to the cache idle and can be used again.
    bindAll(m_db, statement, args);
    return result;
}

void StatementCache::evictBeyondCapacity()
{
    // Walks from the least recently used end. With capacity 2 and the entries C (in use), B
    // (idle), A (in use), A is skipped, B is dropped and the walk stops. When too many are busy
    // the cache stays over its capacity, since release() does not evict, until a later new
    // statement brings it here again.
    auto it = m_entries.end();
    while (static_cast<int>(m_entries.size()) > m_capacity && it != m_entries.begin()) {
        --it;
        if (it->inUse) {
            continue;
        }
        sqlite3_finalize(it->statement);
        // The hash entry goes first, because its key is read from the list entry that is erased
        // next.
        m_bySql.remove(it->sql);
        it = m_entries.erase(it);
    }
}

void StatementCache::release(CachedStatement* cached, sqlite3_stmt* statement) noexcept
{
    // No entry means the statement was made for a nested use, so nobody else will finalize it.
    if (cached == nullptr) {
        sqlite3_finalize(statement);
        return;
    }
    // A statement left stepping would keep its read snapshot (and locks) open.
    sqlite3_reset(statement);
    // A reset keeps the bound values, so without this an idle statement would hold on to its
    // copies of texts and blobs.
    sqlite3_clear_bindings(statement);
    cached->inUse = false;
}

void StatementCache::clear()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A busy entry stays in the cache, because its open result still points to it.
        if (it->inUse) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->statement);
        m_bySql.remove(it->sql);
        it = m_entries.erase(it);
    }
}

} // namespace zavod

#pragma once

#include "data/row.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <list>

struct sqlite3;

namespace zavod {

// One prepared statement kept by the cache, with the SQL it was prepared from.
struct CachedStatement {
    QString sql;
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
};

// The prepared statements of one connection, keyed by their SQL text, so that a statement run again
// is not parsed and planned again. The least recently used idle statement is dropped past the
// capacity. A statement that is in use (a result still open) is never handed out twice: a nested
// use of the same SQL gets a statement of its own, finalized when that result ends. Database
// thread only, like the connection.
class StatementCache {
public:
    static constexpr int kDefaultCapacity = 64;

    explicit StatementCache(sqlite3* db, int capacity = kDefaultCapacity);
    // Finalizes every statement; no result of this cache may still be open.
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Prepares (or reuses) the one statement in `sql` and binds `args` to its "?" placeholders.
    // std::invalid_argument for an empty text, more than one statement, or a wrong number or type
    // of values; SQLite::Exception for SQL that SQLite refuses.
    Result open(const QString& sql, const QVariantList& args);

    // Finalizes the idle statements.
    void clear();
    int size() const { return static_cast<int>(m_entries.size()); }

private:
    friend class Result;
    // Called by the result that holds `cached` (or, when that is null, a statement of its own).
    void release(CachedStatement* cached, sqlite3_stmt* statement) noexcept;
    sqlite3_stmt* prepare(const QString& sql) const;
    void evictBeyondCapacity();

    sqlite3* m_db;
    int m_capacity;
    std::list<CachedStatement> m_entries; // most recently used first
    QHash<QString, std::list<CachedStatement>::iterator> m_bySql;
};

} // namespace zavod

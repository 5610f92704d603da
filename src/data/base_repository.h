#pragma once

#include "data/connection.h"
#include "data/database_service.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// One page of a list query.
template <typename T> struct PagedResult {
    QList<T> items;
    int total = 0; // rows matching the condition over all pages
    int page = 1; // the page actually used (1 or more)
    int pageSize = 1; // the page size actually used (1 to 200)
};

// What every repository shares: paged lists, counts, reading and updating one row by id, inserts,
// the active flag, and the building blocks of WHERE clauses. Each operation has a core that runs
// on a connection inside a database job (or inside the caller's transaction) and, where it also
// runs by itself, an awaitable form that submits one job. Table and column names come from code.
class BaseRepository {
public:
    static constexpr int kMaxPageSize = 200;

    explicit BaseRepository(DatabaseService& db = DatabaseService::instance());

    DatabaseService& db() const { return m_db; }

    // --- cores: database thread, on a job's connection or the caller's transaction ---
    template <typename T>
    static PagedResult<T> listPage(Connection& c, const QString& table, const QString& where,
        const SqlArgs& args, const QString& orderBy, int page, int pageSize,
        const std::function<T(const Row&)>& mapper);
    static int count(
        Connection& c, const QString& table, const QString& where = {}, const SqlArgs& args = {});
    static std::optional<Row> findById(Connection& c, const QString& table, const QString& id);
    // Throws NotFoundException "Record <id> not found in <table>" when no row changed.
    static void updateById(Connection& c, const QString& table, const QString& id, const QVariantMap& values);
    static qint64 insert(Connection& c, const QString& table, const QVariantMap& values);

    // --- the same operations as jobs of their own ---
    template <typename T>
    QCoro::Task<PagedResult<T>> listPage(QString table, QString where, SqlArgs args, QString orderBy,
        int page, int pageSize, std::function<T(const Row&)> mapper) const;
    QCoro::Task<int> count(QString table, QString where = {}, SqlArgs args = {}) const;
    QCoro::Task<std::optional<Row>> findById(QString table, QString id) const;
    QCoro::Task<> updateById(QString table, QString id, QVariantMap values) const;
    QCoro::Task<> insert(QString table, QVariantMap values) const;
    // is_active = 1 or 0 and updated_at = now, by itself (never in a caller's transaction).
    QCoro::Task<> setActive(QString table, QString id, bool active) const;

    // --- helpers ---
    static int clampPage(int page) { return page < 1 ? 1 : page; }
    static int clampPageSize(int pageSize);
    static int pageOffset(int page, int pageSize);
    // Doubles every backslash, then escapes "%" and "_", for "LIKE ? ESCAPE '\'".
    static QString escapeLike(const QString& text);
    // Appends "<column> >= ?" / "<column> <= ?" for the bounds that are given.
    static void addDateRange(QStringList& conditions, SqlArgs& args, const std::optional<QDateTime>& from,
        const std::optional<QDateTime>& to, const QString& column = QStringLiteral("created_at"));
    // The first column of the first row as a whole number (reals truncated); 0 for anything else.
    static qint64 firstIntOrZero(const Rows& rows);
    static QString joinConditions(const QStringList& conditions);

private:
    DatabaseService& m_db;
};

template <typename T>
PagedResult<T> BaseRepository::listPage(Connection& c, const QString& table, const QString& where,
    const SqlArgs& args, const QString& orderBy, int page, int pageSize,
    const std::function<T(const Row&)>& mapper)
{
    PagedResult<T> result;
    result.page = clampPage(page);
    result.pageSize = clampPageSize(pageSize);
    QueryOptions options;
    options.where = where;
    options.args = args;
    options.orderBy = orderBy;
    options.limit = result.pageSize;
    options.offset = pageOffset(result.page, result.pageSize);
    const Rows rows = c.query(table, options);
    result.items.reserve(rows.size());
    for (const Row& row : rows) {
        result.items.append(mapper(row));
    }
    result.total = count(c, table, where, args);
    return result;
}

template <typename T>
QCoro::Task<PagedResult<T>> BaseRepository::listPage(QString table, QString where, SqlArgs args,
    QString orderBy, int page, int pageSize, std::function<T(const Row&)> mapper) const
{
    co_return co_await m_db.run([table, where, args, orderBy, page, pageSize, mapper](Connection& c) {
        return listPage<T>(c, table, where, args, orderBy, page, pageSize, mapper);
    });
}

} // namespace zavod

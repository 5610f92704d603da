#pragma once

#include "core/actor.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace zavod {

// One page of a list query.
template <typename T> struct PagedResult {
    QList<T> items;
    int total = 0; // rows matching the condition over all pages
    int page = 1; // the page actually used (1 or more)
    int pageSize = 1; // the page size actually used (1 to 200)
};

// What a committed write tells the rest of the program: its audit entry (none when `action` is
// empty) and then its change events, in order.
struct WriteNotice {
    QString action; // entity.verb
    QString details; // English, for people
    QString entity;
    std::optional<QString> entityId;
    QList<DataChangeEvent> events;
};

// The result of a write core `R core(Connection& tx, const Actor&, const QString& now)`.
template <typename Core>
using WriteResult = std::invoke_result_t<Core&, Connection&, const Actor&, const QString&>;

// What every repository shares: paged lists, counts, reading and updating one row by id, inserts,
// the active flag, and the building blocks of WHERE clauses. Each operation has a core that runs
// on a connection inside a database job (or inside the caller's transaction) and, where it also
// runs by itself, an awaitable form that submits one job. Table and column names come from code.
// Rows become records through a `Reader` (by default the record's `RecordReader`), made once per
// result, so column names are looked up and checked once, not per row.
class BaseRepository {
public:
    static constexpr int kMaxPageSize = 200;

    explicit BaseRepository(DatabaseService& db = DatabaseService::instance());

    DatabaseService& db() const { return m_db; }

    // --- cores: database thread, on a job's connection or the caller's transaction ---
    template <typename T, typename Reader = RecordReader<T>>
    static PagedResult<T> listPage(Connection& c, const QString& table, const QString& where,
        const SqlArgs& args, const QString& orderBy, int page, int pageSize);
    // std::invalid_argument when `table` is not a plain identifier.
    static int count(
        Connection& c, const QString& table, const QString& where = {}, const SqlArgs& args = {});
    template <typename T, typename Reader = RecordReader<T>>
    static std::optional<T> findById(Connection& c, const QString& table, const QString& id);
    // Throws NotFoundException "Record <id> not found in <table>" when no row changed.
    static void updateById(Connection& c, const QString& table, const QString& id, const QVariantMap& values);
    static qint64 insert(Connection& c, const QString& table, const QVariantMap& values);

    // --- the same operations as jobs of their own ---
    template <typename T, typename Reader = RecordReader<T>>
    QCoro::Task<PagedResult<T>> listPage(
        QString table, QString where, SqlArgs args, QString orderBy, int page, int pageSize) const;
    QCoro::Task<int> count(QString table, QString where = {}, SqlArgs args = {}) const;
    template <typename T, typename Reader = RecordReader<T>>
    QCoro::Task<std::optional<T>> findById(QString table, QString id) const;
    QCoro::Task<> updateById(QString table, QString id, QVariantMap values) const;
    QCoro::Task<> insert(QString table, QVariantMap values) const;
    // is_active = 1 or 0 and updated_at = now, by itself (never in a caller's transaction).
    QCoro::Task<> setActive(QString table, QString id, bool active) const;

    // The async form of a write core: takes the time now (UI thread), runs `core(tx, actor, now)`
    // in one transaction, then awaits `announce(notice(result))` (`notice()` for a void core)
    // under the actor's audit name, so the audit entry and the events follow the commit and never
    // fail the write. The core's
    // exception reaches the caller with nothing written and nothing announced.
    template <typename Core, typename Notice>
    QCoro::Task<WriteResult<Core>> write(Actor actor, Core core, Notice notice) const;
    // Writes the audit entry, then emits the events. Never throws. The entry is the signed-in
    // user's unless `auditUsername` names another actor (a waiter's phone: "waiter:sam").
    static QCoro::Task<> announce(WriteNotice notice, std::optional<QString> auditUsername = std::nullopt);

    // --- helpers ---
    static int clampPage(int page) { return page < 1 ? 1 : page; }
    static int clampPageSize(int pageSize);
    // In 64 bits: a far page of a large size passes the range of int.
    static qint64 pageOffset(int page, int pageSize);
    // Longest search text a LIKE pattern is built from; SQLite refuses patterns far longer.
    static constexpr qsizetype kMaxSearchLength = 200;
    // Cuts the text to kMaxSearchLength characters (never inside a surrogate pair), doubles every
    // backslash, then escapes "%" and "_", for "LIKE ? ESCAPE '\'".
    static QString escapeLike(const QString& text);
    // "<column> LIKE (? || '') ESCAPE '\'", for a pattern from escapeLike. A pattern bound as a bare
    // parameter lets SQLite plan a range from the bound text, and so re-prepare the statement every
    // time the text changes; the expression is planned once. Where an index should serve the match,
    // the caller adds the range itself.
    static QString likeMatch(const QString& column);
    // Appends "<column> >= ?" / "<column> <= ?" for the bounds that are given.
    static void addDateRange(QStringList& conditions, SqlArgs& args, const std::optional<QDateTime>& from,
        const std::optional<QDateTime>& to, const QString& column = QStringLiteral("created_at"));
    // `column` of the first row as a whole number (reals truncated); 0 for no row, NULL or text.
    // std::invalid_argument when the result has no such column.
    static qint64 firstIntOrZero(Result& result, QStringView column);
    static QString joinConditions(const QStringList& conditions);

private:
    DatabaseService& m_db;
};

template <typename T, typename Reader>
PagedResult<T> BaseRepository::listPage(Connection& c, const QString& table, const QString& where,
    const SqlArgs& args, const QString& orderBy, int page, int pageSize)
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
    result.items = c.selectFrom(table, options).template all<T, Reader>();
    result.total = count(c, table, where, args);
    return result;
}

template <typename T, typename Reader>
std::optional<T> BaseRepository::findById(Connection& c, const QString& table, const QString& id)
{
    QueryOptions options;
    options.where = QStringLiteral("id = ?");
    options.args = {id};
    options.limit = 1;
    return c.selectFrom(table, options).template first<T, Reader>();
}

template <typename T, typename Reader>
QCoro::Task<PagedResult<T>> BaseRepository::listPage(
    QString table, QString where, SqlArgs args, QString orderBy, int page, int pageSize) const
{
    co_return co_await m_db.run([table, where, args, orderBy, page, pageSize](Connection& c) {
        return listPage<T, Reader>(c, table, where, args, orderBy, page, pageSize);
    });
}

template <typename T, typename Reader>
QCoro::Task<std::optional<T>> BaseRepository::findById(QString table, QString id) const
{
    co_return co_await m_db.run([table, id](Connection& c) { return findById<T, Reader>(c, table, id); });
}

template <typename Core, typename Notice>
QCoro::Task<WriteResult<Core>> BaseRepository::write(Actor actor, Core core, Notice notice) const
{
    using R = WriteResult<Core>;
    const QString now = nowIso();
    auto inTransaction
        = [core = std::move(core), actor, now](Connection& tx) mutable { return core(tx, actor, now); };
    if constexpr (std::is_void_v<R>) {
        co_await m_db.transaction(std::move(inTransaction));
        co_await announce(notice(), actor.username);
    } else {
        R result = co_await m_db.transaction(std::move(inTransaction));
        co_await announce(notice(std::as_const(result)), actor.username);
        co_return result;
    }
}

} // namespace zavod

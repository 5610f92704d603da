/*
 * Runs the SQL that repositories share, in two layers: static functions work on a connection they
 * are handed, and coroutines of the same name submit them to the database service as a job of
 * their own. A write that must join a caller's transaction therefore needs the static form. The
 * WHERE helpers keep SQL text and bound values apart, so conditions and arguments have to be
 * appended in the same order.
 */
#include "data/base_repository.h"

#include "core/audit_sink.h"
#include "core/clock.h"
#include "core/errors.h"

#include <algorithm>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

BaseRepository::BaseRepository(DatabaseService& db)
    : m_db(db)
{
}

int BaseRepository::clampPageSize(int pageSize)
{
    return std::clamp(pageSize, 1, kMaxPageSize);
}

qint64 BaseRepository::pageOffset(int page, int pageSize)
{
    // Pages count from 1: page 3 of size 50 skips (3 - 1) * 50 = 100 rows. Clamping both factors
    // keeps the offset from going negative, so page 0 gives 0.
    return (qint64{clampPage(page)} - 1) * clampPageSize(pageSize);
}

int BaseRepository::count(Connection& c, const QString& table, const QString& where, const SqlArgs& args)
{
    // The name is written straight into the text below, without passing through Connection's own
    // quoting, so it is checked here.
    if (!isPlainIdentifier(table)) {
        throw std::invalid_argument("not a plain SQL identifier: " + table.toStdString());
    }
    QString sql = u"SELECT COUNT(*) AS cnt FROM \""_s + table + u'"';
    if (!where.isEmpty()) {
        sql += u" WHERE "_s + where;
    }
    Result result = c.select(sql, args);
    return static_cast<int>(firstIntOrZero(result, u"cnt"));
}

void BaseRepository::updateById(
    Connection& c, const QString& table, const QString& id, const QVariantMap& values)
{
    // SQLite counts a matched row as changed even when the new values equal the old, so 0 means no
    // row has this id.
    if (c.update(table, values, u"id = ?"_s, {id}) == 0) {
        throw NotFoundException::inTable(table, id);
    }
}

qint64 BaseRepository::insert(Connection& c, const QString& table, const QVariantMap& values)
{
    return c.insert(table, values);
}

QCoro::Task<int> BaseRepository::count(QString table, QString where, SqlArgs args) const
{
    co_return co_await m_db.run([table, where, args](Connection& c) { return count(c, table, where, args); });
}

QCoro::Task<> BaseRepository::updateById(QString table, QString id, QVariantMap values) const
{
    co_await m_db.run([table, id, values](Connection& c) { updateById(c, table, id, values); });
}

QCoro::Task<> BaseRepository::insert(QString table, QVariantMap values) const
{
    co_await m_db.run([table, values](Connection& c) { insert(c, table, values); });
}

QCoro::Task<> BaseRepository::setActive(QString table, QString id, bool active) const
{
    QVariantMap values{{u"is_active"_s, active ? 1 : 0}, {u"updated_at"_s, nowIso()}};
    co_await updateById(std::move(table), std::move(id), std::move(values));
}

QCoro::Task<> BaseRepository::announce(WriteNotice notice, std::optional<QString> auditUsername)
{
    if (!notice.action.isEmpty()) {
        co_await logAudit({notice.action, notice.details, notice.entity, notice.entityId, auditUsername});
    }
    for (const DataChangeEvent& event : notice.events) {
        emitDataChange(event.domain, event.action, event.entityId);
    }
}

QString BaseRepository::escapeLike(const QString& text)
{
    qsizetype length = std::min(text.size(), kMaxSearchLength);
    // With a high surrogate at index 199 of a longer text, the cut moves to 199 and drops the
    // whole pair.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    QString escaped = text.left(length);
    // Backslashes go first: done after the "%" step, "50%" would turn into "50\\%", where the "%"
    // is a wildcard again.
    escaped.replace(u"\\"_s, u"\\\\"_s);
    escaped.replace(u"%"_s, u"\\%"_s);
    escaped.replace(u"_"_s, u"\\_"_s);
    return escaped;
}

QString BaseRepository::likeMatch(const QString& column)
{
    return column + u" LIKE (? || '') ESCAPE '\\'"_s;
}

void BaseRepository::addDateRange(QStringList& conditions, SqlArgs& args,
    const std::optional<QDateTime>& from, const std::optional<QDateTime>& to, const QString& column)
{
    if (from) {
        conditions << column + u" >= ?"_s;
        args << dateParam(*from);
    }
    if (to) {
        conditions << column + u" <= ?"_s;
        args << dateParam(*to);
    }
}

qint64 BaseRepository::firstIntOrZero(Result& result, QStringView column)
{
    // Looked up before the first step, so an unknown column throws even when there are no rows.
    const int index = result.column(column);
    if (!result.next()) {
        return 0;
    }
    const Row& row = result.row();
    switch (row.type(index)) {
    case ColumnType::integer:
        return row.int64(index);
    case ColumnType::real:
        return static_cast<qint64>(row.real(index));
    default:
        return 0;
    }
}

QString BaseRepository::joinConditions(const QStringList& conditions)
{
    // No parentheses are added, so a condition containing OR must bring its own. An empty list
    // gives an empty string, which count() takes as no WHERE.
    return conditions.join(u" AND "_s);
}

} // namespace zavod

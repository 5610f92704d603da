/*
 * Reads and writes the call log in two layers. The static cores take a Connection and do the SQL;
 * the coroutine members copy their arguments into a lambda and run the core of the same name,
 * reads through db().run and writes through write(). A write also passes a second lambda that
 * builds the event with callNotice. markDismissed and markHandled have no core of their own and go
 * through updateStatus.
 */
#include "cafe/call_log_repository.h"

#include "core/actor.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/text_normalize.h"
#include "data/row_values.h"

#include <QVariantMap>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"call_logs"_s;
// The left join keeps calls without a matching customer; their customer_name is NULL. A condition
// appended to this text has to use the aliases l and c.
const QString kSelect = u"SELECT l.*, c.name AS customer_name FROM call_logs l "
                        u"LEFT JOIN customers c ON c.id = l.customer_id"_s;

// Calls leave no audit entry, only their event.
WriteNotice callNotice(const QString& action, const QString& id)
{
    return WriteNotice{{}, {}, {}, std::nullopt, {{DataDomain::calls, action, id}}};
}

} // namespace

PagedResult<CallLog> CallLogRepository::page(Connection& c, int page, const std::optional<QString>& search)
{
    // The page and the count share this text and `where`, so the total covers the same rows. The
    // count needs the customers join too, because the condition may name c.name.
    const QString from = u"FROM call_logs l LEFT JOIN customers c ON c.id = l.customer_id"_s;
    QString where;
    SqlArgs args;
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        // Only one of the two conditions applies: text that yields a phone key is not tried
        // against names.
        if (const std::optional<QString> key = phoneKey(text)) {
            where = u" WHERE l.phone_key = ?"_s;
            args << *key;
        } else {
            where = u" WHERE c.name LIKE ? ESCAPE '\\'"_s;
            // The wildcard is appended after escaping, so that it is not escaped itself. The
            // doubled backslash in the literal reaches the SQL as one.
            args << escapeLike(text) + u'%';
        }
    }
    PagedResult<CallLog> result;
    // The result reports the clamped page, which can differ from the one asked for.
    result.page = clampPage(page);
    result.pageSize = kPageSize;
    // A copy, because the count below has no LIMIT or OFFSET to bind. With a search, pageArgs ends
    // up with three values and args keeps one.
    SqlArgs pageArgs = args;
    pageArgs << kPageSize << pageOffset(result.page, kPageSize);
    // Calls can share a created_at; rowid gives them a fixed order, so a call does not appear on
    // two pages or on none because of a tie.
    result.items = c.select(u"SELECT l.*, c.name AS customer_name "_s + from + where
                            + u" ORDER BY l.created_at DESC, l.rowid DESC LIMIT ? OFFSET ?"_s,
                        pageArgs)
                       .all<CallLog, RecordReader<CallLog>>();
    Result counted = c.select(u"SELECT COUNT(*) AS n "_s + from + where, args);
    result.total = static_cast<int>(firstIntOrZero(counted, u"n"));
    return result;
}

QCoro::Task<PagedResult<CallLog>> CallLogRepository::page(int page, std::optional<QString> search) const
{
    // The parameter `page` hides the method of that name, so the core has to be called with its
    // class name.
    co_return co_await db().run(
        [page, search](Connection& c) { return CallLogRepository::page(c, page, search); });
}

void CallLogRepository::updateStatus(Connection& tx, const QString& id, const QString& status,
    const std::optional<QString>& customerId, const std::optional<QString>& orderId, const QString& now)
{
    QVariantMap values{{u"status"_s, status}, {u"updated_at"_s, now}};
    // An absent id means "leave as stored", not "clear": a call linked to a customer earlier keeps
    // that link when it is dismissed without one.
    if (orderId) {
        values.insert(u"order_id"_s, *orderId);
    }
    if (customerId) {
        values.insert(u"customer_id"_s, *customerId);
    }
    updateById(tx, kTable, id, values);
}

CallLog CallLogRepository::insertRinging(Connection& tx, const std::optional<QString>& customerId,
    const std::optional<QString>& deviceName, const QString& phone, const QString& now)
{
    CallLog call;
    call.id = newId();
    call.phone = collapseSpaces(phone);
    // The key is taken from the collapsed phone, so it belongs to the text that is stored.
    call.phoneKey = phoneKey(call.phone);
    call.customerId = customerId;
    call.deviceName = deviceName;
    call.status = u"ringing"_s;
    call.createdAt = parseIso(now);
    call.updatedAt = call.createdAt;
    QVariantMap row = call.toRow();
    // The stamp as taken, not as parsed back: stored times are compared as text.
    row.insert(u"created_at"_s, now);
    row.insert(u"updated_at"_s, now);
    insert(tx, kTable, row);
    return call;
}

void CallLogRepository::linkCustomer(
    Connection& tx, const QString& id, const QString& customerId, const QString& now)
{
    updateById(tx, kTable, id, {{u"customer_id"_s, customerId}, {u"updated_at"_s, now}});
}

QList<CallLog> CallLogRepository::recentRinging(Connection& c, const QDateTime& since)
{
    // created_at is compared as text, which gives time order only while `since` and the stored
    // stamps share one format.
    return c
        .select(kSelect
                + u" WHERE l.status = 'ringing' AND l.created_at >= ? ORDER BY l.created_at DESC, l.rowid "
                  u"DESC"
                  u" LIMIT ?"_s,
            {dateParam(since), kRingingLimit})
        .all<CallLog, RecordReader<CallLog>>();
}

PagedResult<CallLogEntry> CallLogRepository::pageForDevice(
    Connection& c, const std::optional<QString>& deviceName, bool onlyThisDevice, int limit, int page)
{
    QString where;
    SqlArgs args;
    // IS rather than =, because in SQL a comparison = NULL matches nothing; with IS, an absent
    // device name finds the rows whose device_name is NULL.
    if (onlyThisDevice) {
        where = u" WHERE l.device_name IS ?"_s;
        args << optionalValue(deviceName);
    }
    PagedResult<CallLogEntry> result;
    result.page = clampPage(page);
    result.pageSize = clampPageSize(limit);
    SqlArgs pageArgs = args;
    // The offset uses the clamped size, not the raw `limit`. A limit of 500 becomes 200, and the
    // pages then advance by 200.
    pageArgs << result.pageSize << pageOffset(result.page, result.pageSize);
    // l.* already brings id and status, so the order's columns need the ord_ prefix, and these
    // aliases have to match the names in CallLogEntry::Columns.
    result.items
        = c.select(u"SELECT l.*, c.name AS customer_name, o.id AS ord_id, o.order_no AS ord_no, "
                   u"o.order_type AS ord_type, o.status AS ord_status, o.total AS ord_total, "
                   u"o.opened_at AS ord_opened_at FROM call_logs l "
                   u"LEFT JOIN customers c ON c.id = l.customer_id LEFT JOIN orders o ON o.id = l.order_id"_s
                   + where + u" ORDER BY l.created_at DESC, l.rowid DESC LIMIT ? OFFSET ?"_s,
               pageArgs)
              .all<CallLogEntry, RecordReader<CallLogEntry>>();
    // The joins are left out here: the condition names only l, and left joins on unique ids
    // neither drop nor repeat a call.
    Result counted = c.select(u"SELECT COUNT(*) AS n FROM call_logs l"_s + where, args);
    result.total = static_cast<int>(firstIntOrZero(counted, u"n"));
    return result;
}

QCoro::Task<CallLog> CallLogRepository::insertRinging(
    std::optional<QString> customerId, std::optional<QString> deviceName, QString phone) const
{
    co_return co_await write(
        currentActor(),
        [customerId, deviceName, phone](Connection& tx, const Actor&, const QString& now) {
            return insertRinging(tx, customerId, deviceName, phone, now);
        },
        [](const CallLog& call) { return callNotice(u"call.create"_s, call.id); });
}

QCoro::Task<> CallLogRepository::updateStatus(
    QString id, QString status, std::optional<QString> customerId, std::optional<QString> orderId) const
{
    // The core returns nothing, so the notice lambda carries its own copy of the id.
    co_await write(
        currentActor(),
        [id, status, customerId, orderId](Connection& tx, const Actor&, const QString& now) {
            updateStatus(tx, id, status, customerId, orderId, now);
        },
        [id] { return callNotice(u"call.update"_s, id); });
}

QCoro::Task<> CallLogRepository::markDismissed(QString id, std::optional<QString> customerId) const
{
    // With no order id passed, an order_id already stored on the call stays.
    co_await updateStatus(std::move(id), u"dismissed"_s, std::move(customerId), std::nullopt);
}

QCoro::Task<> CallLogRepository::markHandled(
    QString id, std::optional<QString> customerId, QString orderId) const
{
    co_await updateStatus(std::move(id), u"handled"_s, std::move(customerId), std::move(orderId));
}

QCoro::Task<> CallLogRepository::linkCustomer(QString id, QString customerId) const
{
    co_await write(
        currentActor(),
        [id, customerId](
            Connection& tx, const Actor&, const QString& now) { linkCustomer(tx, id, customerId, now); },
        [id] { return callNotice(u"call.update"_s, id); });
}

QCoro::Task<QList<CallLog>> CallLogRepository::recentRinging() const
{
    // The cutoff is fixed before the query is handed over, so waiting for the database does not
    // shift it. At 12:10:00 it is 12:07:00, and a call logged at exactly that time still counts.
    const QDateTime since = Clock::current().now().addSecs(-kRingingWindowSeconds);
    co_return co_await db().run([since](Connection& c) { return recentRinging(c, since); });
}

QCoro::Task<PagedResult<CallLogEntry>> CallLogRepository::pageForDevice(
    std::optional<QString> deviceName, bool onlyThisDevice, int limit, int page) const
{
    co_return co_await db().run([deviceName, onlyThisDevice, limit, page](Connection& c) {
        return pageForDevice(c, deviceName, onlyThisDevice, limit, page);
    });
}

} // namespace zavod

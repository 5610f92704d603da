#pragma once

#include "cafe/call_log.h"
#include "data/base_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The log of reported calls (call_logs). Its writes leave no audit entry; each announces the
// domain calls.
class CallLogRepository : public BaseRepository {
public:
    static constexpr int kPageSize = 50;

    using BaseRepository::BaseRepository;

    // The calls newest first, kPageSize a page, with their customers' names. A search (trimmed;
    // none when blank) holding a phone key finds the calls of that key, any other the calls whose
    // customer's name starts with it.
    static PagedResult<CallLog> page(Connection& c, int page, const std::optional<QString>& search);
    QCoro::Task<PagedResult<CallLog>> page(int page, std::optional<QString> search) const;

    // Core: the status and updated_at = `now`; the order and the customer only when given.
    // NotFoundException for a missing row.
    static void updateStatus(Connection& tx, const QString& id, const QString& status,
        const std::optional<QString>& customerId, const std::optional<QString>& orderId, const QString& now);

    // Core: a "ringing" row for `phone` (stored through `collapseSpaces`, keyed by `phoneKey`),
    // created and updated `now`.
    static CallLog insertRinging(Connection& tx, const std::optional<QString>& customerId,
        const std::optional<QString>& deviceName, const QString& phone, const QString& now);
    // Core: the customer and updated_at; the status stays. NotFoundException for a missing row.
    static void linkCustomer(
        Connection& tx, const QString& id, const QString& customerId, const QString& now);
    // The "ringing" calls logged at or after `since`, newest first, at most kRingingLimit.
    static QList<CallLog> recentRinging(Connection& c, const QDateTime& since);
    // The phones' list: newest first (ties: the later insert first), with the customer's name and
    // the order each call led to. With `onlyThisDevice` only the calls of `deviceName` (a session
    // without one sees the calls without one). The limit is kept within 1..200, the page at 1 or more.
    static PagedResult<CallLogEntry> pageForDevice(
        Connection& c, const std::optional<QString>& deviceName, bool onlyThisDevice, int limit, int page);

    // By itself, each then announcing calls "call.create" or "call.update".
    QCoro::Task<CallLog> insertRinging(
        std::optional<QString> customerId, std::optional<QString> deviceName, QString phone) const;
    QCoro::Task<> updateStatus(
        QString id, QString status, std::optional<QString> customerId, std::optional<QString> orderId) const;
    QCoro::Task<> markDismissed(QString id, std::optional<QString> customerId) const;
    // "handled", with the order the call led to.
    QCoro::Task<> markHandled(QString id, std::optional<QString> customerId, QString orderId) const;
    QCoro::Task<> linkCustomer(QString id, QString customerId) const;
    // The calls still "ringing" from the last kRingingWindowSeconds of the clock's time.
    QCoro::Task<QList<CallLog>> recentRinging() const;
    QCoro::Task<PagedResult<CallLogEntry>> pageForDevice(
        std::optional<QString> deviceName, bool onlyThisDevice, int limit, int page) const;

    static constexpr int kRingingLimit = 10;
    static constexpr int kRingingWindowSeconds = 180;
};

} // namespace zavod

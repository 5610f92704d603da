#pragma once

#include "cafe/call_log.h"
#include "data/base_repository.h"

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

    // By itself: "handled", with the order the call led to.
    QCoro::Task<> markHandled(QString id, std::optional<QString> customerId, QString orderId) const;
};

} // namespace zavod

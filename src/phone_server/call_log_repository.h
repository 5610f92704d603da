#pragma once

#include "data/base_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The log of reported calls (call_logs). Its writes leave no audit entry; each announces the
// domain calls.
class CallLogRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Core: the status and updated_at = `now`; the order and the customer only when given.
    // NotFoundException for a missing row.
    static void updateStatus(Connection& tx, const QString& id, const QString& status,
        const std::optional<QString>& customerId, const std::optional<QString>& orderId, const QString& now);

    // By itself: "handled", with the order the call led to.
    QCoro::Task<> markHandled(QString id, std::optional<QString> customerId, QString orderId) const;
};

} // namespace zavod

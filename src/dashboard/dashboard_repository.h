#pragma once

#include "data/base_repository.h"
#include "reports/sales_stats.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

namespace zavod {

// The dashboard's own figures beside the sales statistics: the payment mix of a range after
// refunds, and the number of active stock items. Cores run on the database thread. No state.
class DashboardRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // What each method took for the counted sales made from `from` to `to`, less what the returns
    // made in that range refunded through it (a method with only refunds goes below zero). Zero
    // and negative amounts are kept; the order is that of `PaymentTotals`.
    static PaymentTotals paymentsByMethod(Connection& c, const QDateTime& from, const QDateTime& to);
    // Active rows of the stock_items view: plain products and the active variants.
    static int countActiveStockItems(Connection& c);

    QCoro::Task<PaymentTotals> paymentsByMethod(QDateTime from, QDateTime to) const;
    QCoro::Task<int> countActiveStockItems() const;
};

} // namespace zavod

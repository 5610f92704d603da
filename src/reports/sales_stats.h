#pragma once

#include <QList>
#include <QString>

namespace zavod {

// The statuses of the sales that count in every figure, as the SQL list "('completed', …)":
// voided and held sales never count. Written into each query so that the (status, created_at)
// index can serve it.
const QString& countedSalesStatuses();

// The period one point of a sales series covers, in local calendar time.
enum class ReportBucket { hour, day, month };

// One point of a sales series. `key` is "00".."23" for hours, "2024-05-17" for days and
// "2024-05" for months; money in minor units.
struct SalesBucket {
    QString key;
    qint64 revenue = 0; // sales total less the refunds made in the bucket
    qint64 invoiceCount = 0; // counted sales, not reduced by returns
    qint64 profit = 0;

    bool operator==(const SalesBucket&) const = default;
};

// One product's figures over a range, after the returns made in that range.
struct TopProductRow {
    QString name;
    double quantity = 0; // sold less returned
    qint64 revenue = 0;
    qint64 profit = 0;

    bool operator==(const TopProductRow&) const = default;
};

// The money taken by one payment method over a range, less what was refunded through it.
struct PaymentTotal {
    QString method;
    qint64 amount = 0;

    bool operator==(const PaymentTotal&) const = default;
};
// In display order: "cash", "card", "credit", "other", then any other method as first met.
using PaymentTotals = QList<PaymentTotal>;

// The head figures of the dashboard: today's, the store's counts, the last seven days and
// today's best sellers.
struct DashboardSummary {
    qint64 netSalesToday = 0;
    qint64 salesCountToday = 0;
    qint64 profitToday = 0;
    qint64 expensesToday = 0;
    qint64 lowStockCount = 0;
    qint64 activeProducts = 0;
    qint64 activeCustomers = 0;
    qint64 openShifts = 0;
    QList<SalesBucket> lastSevenDays;
    QList<TopProductRow> topProductsToday;

    bool operator==(const DashboardSummary&) const = default;
};

} // namespace zavod

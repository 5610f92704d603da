#pragma once

#include "data/base_repository.h"
#include "reports/report_rows.h"
#include "reports/sales_stats.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zavod {

// The report lists and figures beside the sales statistics: supplier and customer balances,
// expenses by period and category, stock valuation, dead stock, movements by type, the profit
// trend, sales by cashier and revenue by category. Read-only; each figure is a core on the
// caller's connection (database thread) with an async form of one job. Ranges are two instants,
// both included; counted sales and returns follow the sales statistics. Paged lists keep the page
// at 1 or more and its size within 1..200, and end their order with the row's key so that pages
// of any size cut one sequence.
class ReportsRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The statements behind the figures, for benchmarks and plan checks that run them again.
    // Every range is (start, end); a bucketed one takes the strftime format first; a page ends
    // with (size, offset).
    struct Statements {
        QString suppliersByBalance;
        QString suppliersByVolume;
        QString suppliersWithBalanceCount;
        QString activeSuppliersCount;
        QString owedToSuppliers;
        QString customersByDebt;
        QString customersByPurchases;
        QString customersInDebtCount;
        QString activeCustomersCount;
        QString customerDebt;
        QString expenseTrend;
        QString expensesByCategory;
        QString valuation;
        QString valuationCount;
        // (product name prefix, variant name pattern, barcode) before the page.
        QString valuationSearch;
        QString valuationSearchCount;
        // (cut-off) before the page.
        QString deadStock;
        QString deadStockCount;
        QString movementsByType;
        QString stockSummary;
        QString trendSales;
        QString trendReturns;
        QString cashierCount;
        QString cashierPage;
        // Completed by one "?" per user id, joined by ", ", and `cashierTail`.
        QString cashierProfitHead;
        QString cashierReversalHead;
        QString cashierTail;
        QString categorySales;
        QString categoryRefunds;
    };
    static const Statements& statements();

    // Active suppliers: by the received purchases in the range (those without any last, by
    // name) when `byVolume`, else those the shop owes, largest balance first. The total does not
    // depend on the range.
    static PagedResult<SupplierReportRow> suppliersPage(
        Connection& c, bool byVolume, const QDateTime& from, const QDateTime& to, int page, int pageSize);
    // What the shop owes its active suppliers, balances of 0 or below left out.
    static qint64 totalOwedToSuppliers(Connection& c);
    // Active customers: by their counted sales in the range when `topCustomers`, else those in
    // debt, largest debt first.
    static PagedResult<CustomerReportRow> customersPage(
        Connection& c, bool topCustomers, const QDateTime& from, const QDateTime& to, int page, int pageSize);
    static qint64 totalCustomerDebt(Connection& c);
    // One point per key of `keys` (those of `SalesStatsRepository::series` for the same range
    // and bucket), in their order; other buckets are dropped.
    static QList<ExpenseTrendPoint> expenseTrend(Connection& c, ReportBucket bucket, const QDateTime& from,
        const QDateTime& to, const QStringList& keys);
    // Largest total first; inactive categories keep their name.
    static QList<ExpenseByCategoryRow> expensesByCategory(
        Connection& c, const QDateTime& from, const QDateTime& to);
    // Active stock items, largest value at cost first. A search of more than blanks keeps the
    // items whose product name starts with it, whose variant name holds it (both literally, "%"
    // and "_" included) or whose barcode is the trimmed text.
    static PagedResult<StockValuationRow> inventoryValuationPage(
        Connection& c, int page, int pageSize, const QString& search);
    // Active stock items in stock whose last sale, if any, was before `cutoff`; largest value at
    // cost first.
    static PagedResult<DeadStockRow> deadStockPage(
        Connection& c, const QDateTime& cutoff, int page, int pageSize);
    // The types that moved in the range, most movements first.
    static QList<MovementTypeRow> movementsByType(Connection& c, const QDateTime& from, const QDateTime& to);
    static ReportStockSummary stockSummary(Connection& c);
    // The profit trend: one point per key, in their order; returns count in their own bucket.
    static QList<ProfitTrendPoint> salesTrend(Connection& c, ReportBucket bucket, const QDateTime& from,
        const QDateTime& to, const QStringList& keys);
    // Cashiers by revenue, largest first; the profit of the page's cashiers is lowered by the
    // returns made in the range of their sales.
    static PagedResult<CashierSalesRow> salesByCashier(
        Connection& c, const QDateTime& from, const QDateTime& to, int page, int pageSize);
    // Net revenue per product category, largest first; a category with refunds only has no row.
    static QList<CategorySalesRow> revenueByCategory(
        Connection& c, const QDateTime& from, const QDateTime& to);

    QCoro::Task<PagedResult<SupplierReportRow>> suppliersPage(
        bool byVolume, QDateTime from, QDateTime to, int page, int pageSize) const;
    QCoro::Task<qint64> totalOwedToSuppliers() const;
    QCoro::Task<PagedResult<CustomerReportRow>> customersPage(
        bool topCustomers, QDateTime from, QDateTime to, int page, int pageSize) const;
    QCoro::Task<qint64> totalCustomerDebt() const;
    QCoro::Task<QList<ExpenseTrendPoint>> expenseTrend(
        ReportBucket bucket, QDateTime from, QDateTime to, QStringList keys) const;
    QCoro::Task<QList<ExpenseByCategoryRow>> expensesByCategory(QDateTime from, QDateTime to) const;
    QCoro::Task<PagedResult<StockValuationRow>> inventoryValuationPage(
        int page, int pageSize, QString search) const;
    QCoro::Task<PagedResult<DeadStockRow>> deadStockPage(QDateTime cutoff, int page, int pageSize) const;
    QCoro::Task<QList<MovementTypeRow>> movementsByType(QDateTime from, QDateTime to) const;
    QCoro::Task<ReportStockSummary> stockSummary() const;
    QCoro::Task<QList<ProfitTrendPoint>> salesTrend(
        ReportBucket bucket, QDateTime from, QDateTime to, QStringList keys) const;
    QCoro::Task<PagedResult<CashierSalesRow>> salesByCashier(
        QDateTime from, QDateTime to, int page, int pageSize) const;
    QCoro::Task<QList<CategorySalesRow>> revenueByCategory(QDateTime from, QDateTime to) const;
};

} // namespace zavod

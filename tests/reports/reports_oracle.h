#pragma once

#include "reports/report_rows.h"
#include "reports/sales_stats.h"
#include "reports_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavod::test::reports_oracle {

// The report figures worked out from the fixture's rows with plain loops. Whole lists, in the
// order the reports give (ties by the row's key); a page is a slice of them.

QList<SupplierReportRow> suppliers(
    const ReportsHistory& h, bool byVolume, const QDateTime& from, const QDateTime& to);
qint64 owedToSuppliers(const ReportsHistory& h);
QList<CustomerReportRow> customers(
    const ReportsHistory& h, bool topCustomers, const QDateTime& from, const QDateTime& to);
qint64 customerDebt(const ReportsHistory& h);
QList<ExpenseTrendPoint> expenseTrend(const ReportsHistory& h, ReportBucket bucket, const QDateTime& from,
    const QDateTime& to, const QStringList& keys);
// Largest total first; equal totals by name.
QList<ExpenseByCategoryRow> expensesByCategory(
    const ReportsHistory& h, const QDateTime& from, const QDateTime& to);
QList<StockValuationRow> valuation(const ReportsHistory& h, const QString& search);
QList<DeadStockRow> deadStock(const ReportsHistory& h, const QDateTime& cutoff);
// By type.
QList<MovementTypeRow> movementsByType(const ReportsHistory& h, const QDateTime& from, const QDateTime& to);
ReportStockSummary stockSummary(const ReportsHistory& h);
QList<ProfitTrendPoint> salesTrend(const ReportsHistory& h, ReportBucket bucket, const QDateTime& from,
    const QDateTime& to, const QStringList& keys);
QList<CashierSalesRow> cashiers(const ReportsHistory& h, const QDateTime& from, const QDateTime& to);
// Largest revenue first; equal revenues by name.
QList<CategorySalesRow> revenueByCategory(
    const ReportsHistory& h, const QDateTime& from, const QDateTime& to);

} // namespace zavod::test::reports_oracle

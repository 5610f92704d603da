#pragma once

#include "reports/report_rows.h"
#include "reports/reports_repository.h"
#include "reports_screen/report_document.h"
#include "reports_screen/report_range.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// What a report document is made of, as the reports screen holds it at the moment of an export:
// the range and the flags are those of that moment, the in-memory lists copies.
struct ReportDocumentInput {
    ReportTab tab = ReportTab::sales;
    QString rangeLabel;
    QDateTime from;
    QDateTime to;
    QDateTime now; // the dead-stock cut-off is 60 days before it

    qint64 netRevenue = 0;
    qint64 salesCount = 0;
    qsizetype categoryRows = 0;

    QList<ProfitTrendPoint> profitTrend;

    std::optional<ReportStockSummary> stockSummary;
    bool deadStock = false;
    QString valuationSearch;

    QList<ExpenseByCategoryRow> expensesByCategory;
    qint64 expensesTotal = 0;

    bool topCustomers = false;
    qint64 customerDebt = 0;

    bool suppliersByVolume = false;
    qint64 owedToSuppliers = 0;
};

// The instant before which an item's last sale makes it dead stock: 60 days before `now`, in UTC.
QDateTime deadStockCutoff(const QDateTime& now);

// The document of `input.tab`. Reads nothing now: its lists are read through `repository`
// when the document's rows are asked for.
ReportDocument buildReportDocument(const ReportDocumentInput& input, const ReportsRepository& repository);

} // namespace zavod

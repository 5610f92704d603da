#pragma once

#include "data/base_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

// One row of a report table: a final text per column.
using ReportRow = QStringList;
using ReportRowPage = PagedResult<ReportRow>;
// Page n (1 upward) of a report's rows.
using ReportRowSource = std::function<QCoro::Task<ReportRowPage>(int page)>;

struct ReportColumn {
    QString header;
    bool numeric = false; // figures, which the PDF sets at the right
    int width = 1; // the column's share of the table width

    bool operator==(const ReportColumn&) const = default;
};

struct ReportSummaryLine {
    QString label;
    QString value;

    bool operator==(const ReportSummaryLine&) const = default;
};

// The export form of one report tab, taken at the moment of the export: every text final and in
// the interface language, the rows read again from the database through `rows`, so that long
// lists come whole and not as the screen's page. The PDF, the spreadsheet and the print job are
// made from the same document.
struct ReportDocument {
    // Rows a page when a list is read again for an export.
    static constexpr int kExportPageSize = 200;
    // The most pages an export reads.
    static constexpr int kMaxPages = 25000;

    QString title;
    QString subtitle;
    QList<ReportSummaryLine> summary;
    QList<ReportColumn> columns;
    ReportRowSource rows;

    // Hands the row pages to `consume` in order, page 1 first: up to the first empty page, the
    // page that completes the total, a page shorter than its size or page `kMaxPages`, whichever
    // comes first; it stops at once when `consume` gives false. Errors of the source pass on.
    QCoro::Task<> rowPages(std::function<bool(const QList<ReportRow>&)> consume) const;
    // Every row, read page by page.
    QCoro::Task<QList<ReportRow>> allRows() const;
    // The base name of an export file made at `at`: the title in lower-case ASCII letters and
    // digits joined by "_" ("report" when none are left), then "_yyyyMMdd_HHmmss" in local time.
    QString fileName(const QDateTime& at) const;
};

// A page of records as a page of rows: the same total, page and page size.
template <typename T, typename Format>
ReportRowPage pagedRowTexts(const PagedResult<T>& records, Format format)
{
    ReportRowPage out;
    out.total = records.total;
    out.page = records.page;
    out.pageSize = records.pageSize;
    out.items.reserve(records.items.size());
    for (const T& record : records.items) {
        out.items.append(format(record));
    }
    return out;
}

// A list held in memory as one page: page 1 has every row (page size the number of rows, 1 for
// none); a later page has none, with the same total and page size.
template <typename T, typename Format>
ReportRowPage singlePageRowTexts(const QList<T>& records, Format format, int page)
{
    ReportRowPage out;
    out.total = static_cast<int>(records.size());
    out.pageSize = std::max(1, out.total);
    out.page = page;
    if (page == 1) {
        out.items.reserve(records.size());
        for (const T& record : records) {
            out.items.append(format(record));
        }
    }
    return out;
}

// `amount`'s share of `total` as a percentage with one decimal and "%" ("12.5%"), "0%" when the
// total is not positive.
QString expenseShareText(qint64 amount, qint64 total);

} // namespace zavod

/*
 * Reads a report's rows page by page from an asynchronous source, and forms the file name and
 * percentage text for a report.
 */
#include "reports_screen/report_document.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

// Pages are awaited one after another, and `consume` can end the reading by returning false.
QCoro::Task<> ReportDocument::rowPages(std::function<bool(const QList<ReportRow>&)> consume) const
{
    // Taken before the first wait: the document need not outlive the reading.
    const ReportRowSource source = rows;
    qint64 seen = 0;
    for (int page = 1; page <= kMaxPages; ++page) {
        const ReportRowPage result = co_await source(page);
        if (result.items.isEmpty()) {
            co_return;
        }
        if (!consume(result.items)) {
            co_return;
        }
        seen += result.items.size();
        // With 45 rows in pages of 20, the third page reaches the total. A short page also ends
        // the reading, even if the total promises more.
        if (seen >= result.total || result.items.size() < result.pageSize) {
            co_return;
        }
    }
}

QCoro::Task<QList<ReportRow>> ReportDocument::allRows() const
{
    QList<ReportRow> all;
    co_await rowPages([&all](const QList<ReportRow>& page) {
        all.append(page);
        return true;
    });
    co_return all;
}

QString ReportDocument::fileName(const QDateTime& at) const
{
    static const QRegularExpression outside(u"[^a-z0-9]+"_s);
    static const QRegularExpression edge(u"^_|_$"_s);
    QString base = title.toLower();
    base.replace(outside, u"_"_s);
    // "Sales & Profit (2025)" becomes "sales_profit_2025_" and loses its last underscore here. A
    // title without any a-z or digit ends up empty and takes the fallback name.
    base.replace(edge, QString());
    if (base.isEmpty()) {
        base = u"report"_s;
    }
    return base + u"_"_s + at.toLocalTime().toString(u"yyyyMMdd_HHmmss"_s);
}

QString expenseShareText(qint64 amount, qint64 total)
{
    if (total <= 0) {
        return u"0%"_s;
    }
    // Tenths of a percent, rounded half away from zero on the exact quotient.
    const qint64 tenths
        = std::llround(static_cast<long double>(amount) * 1000.0L / static_cast<long double>(total));
    // The sign is written separately because whole-number division would lose it: -5 tenths must
    // read "-0.5%".
    const qint64 whole = std::llabs(tenths);
    return (tenths < 0 ? u"-"_s : QString()) + QString::number(whole / 10) + u"."_s
        + QString::number(whole % 10) + u"%"_s;
}

} // namespace zavod

/*
 * Turns a row total, page number and page size into row bounds and paging flags, and words the
 * bounds for display.
 */
#include "core/page_summary.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

PageSummary summarizePage(int total, int page, int pageSize)
{
    PageSummary s;
    // Rounds up, in 64 bits so the sum cannot overflow: 120 rows by 50 give 169 / 50 = 3.
    s.pageCount = pageSize > 0 ? static_cast<int>((qint64{total} + pageSize - 1) / pageSize) : 0;
    if (total > 0) {
        // Page 3 of those runs from 50 * 2 + 1 = 101 to min(150, 120) = 120.
        s.from = qint64{pageSize} * (qint64{page} - 1) + 1;
        s.end = qMin(qint64{pageSize} * page, qint64{total});
    }
    s.labelPageCount = s.pageCount == 0 ? 1 : s.pageCount;
    s.hasPrevious = page > 1;
    s.hasNext = page < s.pageCount;
    return s;
}

QString pageRangeText(int total, int page, int pageSize)
{
    const PageSummary s = summarizePage(total, page, pageSize);
    return trKey(u"core.pagination.showing"_s,
        {{u"from"_s, QString::number(s.from)}, {u"end"_s, QString::number(s.end)},
            {u"total"_s, QString::number(total)}});
}

} // namespace zavod

#pragma once

#include <QString>

namespace zavod {

// Which rows a page shows: from and end are 1-based row numbers (0 and 0 when there are none);
// the page label counts at least one page.
// Row numbers are 64-bit: a far page times its size passes the range of int.
struct PageSummary {
    qint64 from = 0;
    qint64 end = 0;
    int pageCount = 0;
    int labelPageCount = 1;
    bool hasPrevious = false;
    bool hasNext = false;
};

PageSummary summarizePage(int total, int page, int pageSize);

// "Showing 101–120 of 120" in the interface language.
QString pageRangeText(int total, int page, int pageSize);

} // namespace zavod

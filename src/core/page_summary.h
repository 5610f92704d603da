#pragma once

#include <QString>

namespace zavod {

// Which rows a page shows: from and end are 1-based row numbers (0 and 0 when there are none);
// the page label counts at least one page.
struct PageSummary {
    int from = 0;
    int end = 0;
    int pageCount = 0;
    int labelPageCount = 1;
    bool hasPrevious = false;
    bool hasNext = false;
};

PageSummary summarizePage(int total, int page, int pageSize);

// "Showing 101–120 of 120" in the interface language.
QString pageRangeText(int total, int page, int pageSize);

} // namespace zavod

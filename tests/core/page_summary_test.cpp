/*
 * Checks the figures shown beside a paged list: first and last row, number of pages and whether
 * there is a page before or after.
 */
#include "core/page_summary.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

TEST(SummarizePage, CountsRowsInSixtyFourBits)
{
    struct Case {
        int total;
        int page;
        int pageSize;
        qint64 from;
        qint64 end;
        int pageCount;
        bool hasPrevious;
        bool hasNext;
    };
    // Page 6 of 120 rows by 20 starts at 5 * 20 + 1 = 101 and ends at row 120. An empty list
    // starts at 0, not 1. In the last row 2,147,483,647 / 200 rounds up to 10,737,419 pages, and
    // adding 199 before dividing would overflow an int.
    const Case cases[] = {
        {0, 1, 20, 0, 0, 0, false, false},
        {120, 6, 20, 101, 120, 6, true, false},
        {121, 1, 20, 1, 20, 7, false, true},
        // A far page: 32-bit products wrapped round to a small "from" and looked like page 1.
        {210, 20'000'000, 200, qint64{3'999'999'801}, 210, 2, true, false},
        {std::numeric_limits<int>::max(), 2, 200, 201, 400, 10'737'419, true, true},
    };
    for (const Case& c : cases) {
        const PageSummary s = summarizePage(c.total, c.page, c.pageSize);
        EXPECT_EQ(s.from, c.from) << c.total << "/" << c.page;
        EXPECT_EQ(s.end, c.end) << c.total << "/" << c.page;
        EXPECT_EQ(s.pageCount, c.pageCount) << c.total << "/" << c.page;
        EXPECT_EQ(s.hasPrevious, c.hasPrevious) << c.total << "/" << c.page;
        EXPECT_EQ(s.hasNext, c.hasNext) << c.total << "/" << c.page;
    }
}

} // namespace
} // namespace zavod

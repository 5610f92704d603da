/*
 * Checks how a report becomes text for export: percentage shares, file and sheet names, and the
 * reading of its rows page by page. CountingSource stands in for a query; it makes numbered rows
 * and records the pages asked for, so the tests can tell when reading stops as well as what it
 * returns. ReportDocument takes such a source in its rows member, and allRows() and rowPages() ask
 * it for one page after another, starting at 1.
 */
#include "reports_screen/report_document.h"
#include "reports_screen/report_exporter.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ReportDocumentTexts, ExpenseShares)
{
    // A total of zero gives a bare "0%" without dividing, while a zero amount of a real total
    // keeps its decimal, "0.0%". 1 of 2001 is just under 0.05 percent and so rounds down, next to
    // the 1 of 2000 that rounds up.
    const struct {
        qint64 amount;
        qint64 total;
        const char* share;
    } cases[] = {
        {1, 8, "12.5%"},
        {1, 3, "33.3%"},
        {2, 3, "66.7%"},
        {3, 3, "100.0%"},
        {0, 5, "0.0%"},
        {5, 0, "0%"},
        {0, 0, "0%"},
        {1, 2000, "0.1%"}, // 0.05 rounds away from zero
        {1, 2001, "0.0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.amount).toStdString() + "/" + QString::number(c.total).toStdString());
        EXPECT_EQ(expenseShareText(c.amount, c.total), QString::fromUtf8(c.share));
    }
}

TEST(ReportDocumentTexts, FileNamesAndSheetNames)
{
    // A local time, handed to fileName() as UTC below. The expected 140509 is the local clock, so
    // the name must convert back, and the test holds in any time zone.
    const QDateTime at(QDate(2025, 4, 2), QTime(14, 5, 9));
    // Runs of other characters shrink to one underscore and none is left at either end. A title
    // without a usable letter or digit, like the Arabic one, falls back to "report".
    const struct {
        QString title;
        const char* name;
    } files[] = {
        {u"Sales — March 2025"_s, "sales_march_2025_20250402_140509"},
        {u"تقرير المبيعات"_s, "report_20250402_140509"},
        {u"  --Top Customers!! "_s, "top_customers_20250402_140509"},
        {u"Stock (Dead) 2025"_s, "stock_dead_2025_20250402_140509"},
        {QString(), "report_20250402_140509"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.title.toStdString());
        ReportDocument doc;
        doc.title = f.title;
        EXPECT_EQ(doc.fileName(at.toUTC()), QString::fromUtf8(f.name));
    }

    const QString forty = u"Inventory Valuation Report for the Shop 1"_s.left(40);
    // Guards the literal: were it shortened, left(40) would return less and the case would no
    // longer test the cut to 31, the longest sheet name Excel takes.
    ASSERT_EQ(forty.size(), 40);
    // Each forbidden character becomes one blank, so "/" leaves one and ": " leaves two. Only the
    // ends are trimmed, which is why four blanks stay between x and y.
    const struct {
        QString title;
        QString sheet;
    } sheets[] = {
        {u"A/B: C"_s, u"A B  C"_s},
        {forty, forty.left(31)},
        {u"[x]*?\\y"_s, u"x    y"_s},
        {u"  Sales Report  "_s, u"Sales Report"_s},
        // Cut after trimming: the blank that ends up last stays.
        {u"Supplier Balances Report 2025 Q1 x"_s, u"Supplier Balances Report 2025 Q"_s},
        {u"123456789012345678901234567890 x"_s, u"123456789012345678901234567890 "_s},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.title.toStdString());
        EXPECT_EQ(excelSheetName(s.title), s.sheet);
    }
}

// A source of `total` rows in pages of `pageSize`, counting the pages asked for.
struct CountingSource {
    int total = 0;
    int pageSize = 200;
    bool lying = false; // claims every page full, as a total that keeps growing would
    // Shared, because source() copies the whole struct: the copies append to the same list that
    // the test reads through its own object.
    std::shared_ptr<QList<int>> asked = std::make_shared<QList<int>>();

    ReportRowSource source() const
    {
        // The lambda is no coroutine itself. It passes a copy to a static one, whose parameters
        // live in the coroutine's own frame, so a suspended page does not depend on the lambda
        // still existing.
        return [*this](int page) -> QCoro::Task<ReportRowPage> { return pageOf(*this, page); };
    }

    static QCoro::Task<ReportRowPage> pageOf(CountingSource self, int page)
    {
        self.asked->append(page);
        ReportRowPage out;
        out.page = page;
        out.pageSize = self.pageSize;
        out.total = self.lying ? std::numeric_limits<int>::max() : self.total;
        const int first = (page - 1) * self.pageSize;
        // For 401 rows page 3 starts at 400 and holds one. Past the end the difference is
        // negative, and the clamp makes it an empty page.
        const int count = self.lying ? self.pageSize : std::clamp(self.total - first, 0, self.pageSize);
        for (int i = 0; i < count; ++i) {
            out.items.append({QString::number(first + i + 1)});
        }
        co_return out;
    }
};

TEST(ReportDocumentRows, PagesStopAtTheEndOfTheList)
{
    // 400 rows fill two pages exactly, and the total tells the reader not to ask for a third. An
    // empty list still costs one request, since the total is known only from page 1.
    const struct {
        const char* what;
        int total;
        QList<int> pages;
        qsizetype rows;
    } cases[] = {
        {"401 rows", 401, {1, 2, 3}, 401},
        {"exactly 400 rows", 400, {1, 2}, 400},
        {"no rows", 0, {1}, 0},
        {"a short page", 150, {1}, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingSource counting{c.total};
        ReportDocument doc;
        doc.rows = counting.source();
        const QList<ReportRow> rows = test::await(doc.allRows());
        EXPECT_EQ(*counting.asked, c.pages);
        ASSERT_EQ(rows.size(), c.rows);
        if (!rows.isEmpty()) {
            EXPECT_EQ(rows.first(), QStringList{u"1"_s});
            EXPECT_EQ(rows.last(), QStringList{QString::number(c.total)});
        }
    }
}

TEST(ReportDocumentRows, AConsumerThatStopsEndsTheReadingAndPage25001IsNeverAsked)
{
    CountingSource counting{1000};
    ReportDocument doc;
    doc.rows = counting.source();
    int pages = 0;
    // Returns true after the first page and false after the second, so three of the five pages of
    // 1000 rows are never asked for.
    test::await(doc.rowPages([&pages](const QList<ReportRow>&) { return ++pages < 2; }));
    EXPECT_EQ(*counting.asked, (QList<int>{1, 2}));

    // One row a page and a total that is never reached, so only the page limit can end the
    // reading, and rows and pages come to the same number.
    CountingSource endless{0, 1, true};
    doc.rows = endless.source();
    qsizetype rows = 0;
    test::await(doc.rowPages([&rows](const QList<ReportRow>& page) {
        rows += page.size();
        return true;
    }));
    EXPECT_EQ(endless.asked->size(), ReportDocument::kMaxPages);
    EXPECT_EQ(endless.asked->last(), 25000);
    EXPECT_EQ(rows, 25000);
}

TEST(ReportDocumentRows, HeldListsComeAsOnePage)
{
    const QList<int> values{3, 1, 2};
    const auto format = [](int v) { return ReportRow{QString::number(v)}; };
    const ReportRowPage first = singlePageRowTexts(values, format, 1);
    EXPECT_EQ(first.items, (QList<ReportRow>{{u"3"_s}, {u"1"_s}, {u"2"_s}}));
    EXPECT_EQ(first.total, 3);
    EXPECT_EQ(first.pageSize, 3);
    EXPECT_EQ(first.page, 1);
    // A held list has only page 1. Later pages are empty but report the same total and page size,
    // so a reader sees that it has reached the end.
    const ReportRowPage later = singlePageRowTexts(values, format, 2);
    EXPECT_TRUE(later.items.isEmpty());
    EXPECT_EQ(later.total, 3);
    EXPECT_EQ(later.pageSize, 3);
    EXPECT_EQ(later.page, 2);
    const ReportRowPage none = singlePageRowTexts(QList<int>{}, format, 1);
    // The page size is the list's length but at least 1, so an empty list does not give a size of
    // 0.
    EXPECT_EQ(none.pageSize, 1);
    EXPECT_EQ(none.total, 0);

    // The last page of 52 rows at 2 a page, 52 / 2 = 26. Only the items are turned into text; the
    // three numbers pass through unchanged.
    PagedResult<int> paged{{7, 8}, 52, 26, 2};
    const ReportRowPage texts = pagedRowTexts(paged, format);
    EXPECT_EQ(texts.items, (QList<ReportRow>{{u"7"_s}, {u"8"_s}}));
    EXPECT_EQ(texts.total, 52);
    EXPECT_EQ(texts.page, 26);
    EXPECT_EQ(texts.pageSize, 2);
}

} // namespace
} // namespace zavod

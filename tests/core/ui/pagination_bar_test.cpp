/*
 * Checks the row range, page label, enabled buttons and page requests of a pagination bar.
 * `setState` gives the bar its total, page and page size, and everything shown follows from these
 * three. A click does not move the bar; it emits `pageRequested`, and the bar stays where it is
 * until the next `setState`.
 */
#include "core/ui/pagination_bar.h"
#include "support/ui/ui_fixture.h"

#include <QSignalSpy>
#include <QToolButton>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

struct PageCase {
    const char* name;
    int total;
    // Counted from 1, also when there are no rows.
    int page;
    int pageSize;
    QString showing;
    QString pageLabel;
    bool backEnabled; // first and previous
    bool nextEnabled; // next and last
};

// Test names and failure messages show the case by its name.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaginationBarTest : public test::UiTest, public ::testing::WithParamInterface<PageCase> { };
// Plain TEST_F tests need a fixture without parameters, hence a second class beside the one for
// the table.
class PaginationBarUse : public test::UiTest { };

TEST_P(PaginationBarTest, ShowsRowsAndPageAndEnablesTheReachablePages)
{
    const PageCase& c = GetParam();
    PaginationBar bar;
    bar.setState(c.total, c.page, c.pageSize);
    EXPECT_EQ(bar.showingText(), c.showing);
    EXPECT_EQ(bar.pageText(), c.pageLabel);
    EXPECT_EQ(bar.firstButton()->isEnabled(), c.backEnabled);
    EXPECT_EQ(bar.previousButton()->isEnabled(), c.backEnabled);
    EXPECT_EQ(bar.nextButton()->isEnabled(), c.nextEnabled);
    EXPECT_EQ(bar.lastButton()->isEnabled(), c.nextEnabled);
}

// Page 3 of 120 rows at 50 a page starts at row 2 × 50 + 1 = 101 and ends at 120, not 150, as the
// total caps it. With no rows the range is 0–0, yet there is still one page.
INSTANTIATE_TEST_SUITE_P(Cases, PaginationBarTest,
    ::testing::Values(PageCase{"noRows", 0, 1, 50, u"Showing 0–0 of 0"_s, u"Page 1 of 1"_s, false, false},
        PageCase{"lastOfThreePages", 120, 3, 50, u"Showing 101–120 of 120"_s, u"Page 3 of 3"_s, true, false},
        PageCase{"exactlyOnePage", 50, 1, 50, u"Showing 1–50 of 50"_s, u"Page 1 of 1"_s, false, false},
        PageCase{"middlePageOfTwenty", 45, 2, 20, u"Showing 21–40 of 45"_s, u"Page 2 of 3"_s, true, true},
        PageCase{"firstOfTwoPages", 51, 1, 50, u"Showing 1–50 of 51"_s, u"Page 1 of 2"_s, false, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PaginationBarUse, ButtonsAskForFirstPreviousNextAndLastPage)
{
    PaginationBar bar;
    QSignalSpy requests(&bar, &PaginationBar::pageRequested);
    bar.setState(120, 3, 50);
    bar.firstButton()->click();
    // Asks for page 2 although page 1 was just requested, because the bar still stands on page 3.
    bar.previousButton()->click();
    // 145 rows at 20 a page make seven full pages and one of five rows, so the last page is 8.
    bar.setState(145, 2, 20);
    bar.nextButton()->click();
    bar.lastButton()->click();
    QList<int> pages;
    for (const QList<QVariant>& args : requests) {
        pages.append(args.at(0).toInt());
    }
    EXPECT_EQ(pages, (QList<int>{1, 2, 3, 8}));
}

TEST_F(PaginationBarUse, SpeaksTheInterfaceLanguage)
{
    useLook(ThemeBrightness::light, u"ar"_s);
    PaginationBar bar;
    bar.setState(120, 3, 50);
    // The numbers keep their Western digits inside the Arabic text.
    EXPECT_EQ(bar.showingText(), u"عرض 101–120 من 120"_s);
    EXPECT_EQ(bar.pageText(), u"صفحة 3 من 3"_s);
    EXPECT_EQ(bar.nextButton()->toolTip(), u"الصفحة التالية"_s);
}

} // namespace
} // namespace zavod

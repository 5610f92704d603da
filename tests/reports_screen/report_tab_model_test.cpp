/*
 * Checks the calculations behind the report tabs: layout widths and heights, averages, shares and
 * stock values, and the contents of the summary cards. The functions take plain values and return
 * results, so no test here needs a database. Many expectations go through formatMoney and
 * translated texts, so the fixture fixes the money format and the language before each test.
 */
#include "core/money.h"
#include "core/translations.h"
#include "reports_screen/report_tab_model.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ReportTabModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // The old settings must be read before the next line replaces them, so that TearDown can
        // put them back for tests that follow in the same process.
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings{u"$"_s, 2, false});
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

private:
    MoneySettings m_money;
};

TEST_F(ReportTabModelTest, CardGridWidths)
{
    // Gaps between columns are 12 wide, so two columns of 200 need 412. At 1000 four cards share
    // 1000 − 36 = 964, which is 241 each; with three columns 976 / 3 is cut to 325. No cards still
    // give one column, and a width below the minimum gives one card of that width.
    const struct {
        int width;
        int minimum;
        int cards;
        int columns;
        int cardWidth;
    } cases[] = {
        {1000, 200, 4, 4, 241},
        {430, 200, 4, 2, 209},
        {400, 200, 4, 1, 400},
        {411, 200, 4, 1, 411}, // two need 412
        {412, 200, 4, 2, 200},
        {1600, 200, 4, 4, 391}, // never more columns than cards
        {1000, 200, 0, 1, 1000},
        {150, 200, 4, 1, 150},
        {1000, 300, 5, 3, 325},
    };
    for (const auto& c : cases) {
        const int columns = report_layout::cardColumns(c.width, c.minimum, c.cards);
        EXPECT_EQ(columns, c.columns) << c.width << " " << c.minimum << " " << c.cards;
        EXPECT_EQ(report_layout::cardWidth(c.width, columns), c.cardWidth) << c.width;
    }
}

TEST_F(ReportTabModelTest, MinimumCardWidthIsTheWidestValuePlusItsChrome)
{
    // The chrome takes 84, the sum is rounded up and 200 is the floor: 116 + 84 is exactly 200,
    // while 116.2 gives 200.2 and so 201.
    EXPECT_EQ(report_layout::minimumCardWidth(0), 200);
    EXPECT_EQ(report_layout::minimumCardWidth(116), 200);
    EXPECT_EQ(report_layout::minimumCardWidth(116.2), 201);
    EXPECT_EQ(report_layout::minimumCardWidth(250), 334);
}

TEST_F(ReportTabModelTest, TabsAreWideFrom980AndTheirTablesHaveTheirHeights)
{
    EXPECT_FALSE(report_layout::isWide(979));
    EXPECT_TRUE(report_layout::isWide(980));
    const struct {
        ReportTab tab;
        int height;
    } cases[] = {
        {ReportTab::sales, 340},
        {ReportTab::profit, 340},
        {ReportTab::expenses, 340},
        {ReportTab::inventory, 380},
        {ReportTab::customers, 460},
        {ReportTab::suppliers, 460},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report_layout::tableSectionHeight(c.tab), c.height) << static_cast<int>(c.tab);
    }
}

TEST_F(ReportTabModelTest, AverageSaleRoundsHalfAwayFromZero)
{
    // Halves move away from zero on both sides: 500.5 becomes 501 and −500.5 becomes −501. A count
    // of 0 gives 0 instead of a division by zero.
    const struct {
        qint64 revenue;
        qint64 count;
        qint64 average;
    } cases[] = {
        {1000, 3, 333},
        {1001, 2, 501},
        {-1001, 2, -501},
        {999, 2, 500},
        {0, 0, 0},
        {500, 0, 0},
        {1000000000000LL, 7, 142857142857LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(averageSale(c.revenue, c.count), c.average) << c.revenue << "/" << c.count;
    }
}

TEST_F(ReportTabModelTest, SharesStockValuesAndCellTexts)
{
    EXPECT_EQ(reportShareText(1, 3), u"33.3%"_s);
    EXPECT_EQ(reportShareText(2, 3), u"66.7%"_s);
    // A total of zero or less gives 0.0%, so there is no division by zero.
    EXPECT_EQ(reportShareText(0, 0), u"0.0%"_s);
    EXPECT_EQ(reportShareText(5, -1), u"0.0%"_s);
    EXPECT_EQ(stockValue(101, 2.5), 253);
    EXPECT_EQ(stockValue(-101, 2.5), -253);
    EXPECT_EQ(stockValue(100, 0.333), 33);
    EXPECT_EQ(phoneText(std::nullopt), u"—"_s);
    EXPECT_EQ(phoneText(u""_s), u"—"_s);
    EXPECT_EQ(phoneText(u"0100"_s), u"0100"_s);
    EXPECT_EQ(purchasesText(0, 0), formatMoney(0) + u" (0)"_s);
    EXPECT_EQ(purchasesText(123456, 1200), formatMoney(123456) + u" (1,200)"_s);
}

TEST_F(ReportTabModelTest, MovementTypesKnownAndUnknown)
{
    EXPECT_EQ(movementTypeLabels().size(), 8);
    for (auto it = movementTypeLabels().cbegin(); it != movementTypeLabels().cend(); ++it) {
        EXPECT_EQ(movementTypeText(it.key()), trKey(it.value()));
        // A text equal to its key would put the raw key on the screen, so each label must differ
        // from it.
        EXPECT_NE(movementTypeText(it.key()), it.value()) << "translated: " << it.value().toStdString();
    }
    EXPECT_EQ(movementTypeText(u"recount"_s), u"recount"_s);
}

TEST_F(ReportTabModelTest, ProfitCardsAddUpAndColourTheNet)
{
    // The net card turns red from −1 down (1000 − 600 − 401). A net of 0 is not a loss: the card
    // is purple and the table cell green, which is why the two have separate expectations.
    const struct {
        ProfitSums sums;
        ReportAccent card;
        ReportAccent cell;
    } cases[] = {
        {{1000, 600, 401}, ReportAccent::red, ReportAccent::red}, // net −1
        {{1000, 600, 400}, ReportAccent::purple, ReportAccent::green}, // net 0
        {{1000, 200, 100}, ReportAccent::purple, ReportAccent::green},
    };
    for (const auto& c : cases) {
        const QList<ReportCardSpec> cards = profitCards(c.sums);
        ASSERT_EQ(cards.size(), 5);
        EXPECT_EQ(cards[2].value, formatMoney(c.sums.revenue - c.sums.costOfGoods));
        EXPECT_EQ(cards[4].value, formatMoney(c.sums.revenue - c.sums.costOfGoods - c.sums.expenses));
        EXPECT_EQ(cards[4].accent, c.card);
        EXPECT_TRUE(cards[4].highlighted);
        EXPECT_EQ(netCellAccent(c.sums.net()), c.cell);
    }
}

TEST_F(ReportTabModelTest, CardsOfEmptyAndFilledTabs)
{
    const QList<ReportCardSpec> sales = salesCards(0, 0, 0);
    EXPECT_EQ(sales[0].value, formatMoney(0));
    EXPECT_EQ(sales[2].value, formatMoney(0)) << "no sales: average 0";
    EXPECT_EQ(salesCards(-500, 2, 1)[0].value, formatMoney(-500)) << "returns above sales";

    const QList<ReportCardSpec> none = expensesCards(0, {});
    EXPECT_EQ(none[1].value, u"0"_s);
    EXPECT_EQ(none[2].value, u"—"_s);
    EXPECT_EQ(none[3].value, formatMoney(0));
    // The entry without a category holds 200 of the 300. The third card shows it under the
    // uncategorized label, and the last card shows its own total, not the sum.
    const QList<ReportCardSpec> some = expensesCards(300, {{std::nullopt, 200, 2}, {u"Rent"_s, 100, 1}});
    EXPECT_EQ(some[2].value, trKey(u"reports.uncategorized"_s));
    EXPECT_EQ(some[3].value, formatMoney(200));

    const QList<ReportCardSpec> stock = inventoryCards(std::nullopt);
    ASSERT_EQ(stock.size(), 5);
    EXPECT_EQ(stock[0].value, formatMoney(0)) << "zeros before the stock summary";
    EXPECT_EQ(stock[4].value, u"0"_s);
    // The third card is the difference of the last two fields, 1500 − 1000.
    EXPECT_EQ(inventoryCards(ReportStockSummary{3, 2.5, 1000, 1500})[2].value, formatMoney(500));
}

} // namespace
} // namespace zavod

/*
 * Checks what the controller's buildDocument hands over for an export: title, subtitle, summary
 * lines, columns and row texts. The tests write shop data through the fixture, open one
 * controller, pick a tab, segment or range on it and compare the resulting ReportDocument with
 * expected texts. The summary and columns are fixed once the document is built, while the rows
 * arrive when rowsOf awaits allRows, and several tests rest on that gap. Assigning c.tab directly
 * switches the tab without loading its figures, whereas run(c.selectTab(...)) waits for the load.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "products/product_units.h"
#include "reports_screen_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::FixtureItem;
using test::FixtureParty;
using test::FixtureSale;
using test::ShopHistory;

// The lookup happens at the call, in the language current at that moment, so tables of cases can
// hold plain keys and translate them after SetUp has chosen English.
QString tr(const char* key)
{
    return trKey(QString::fromUtf8(key));
}

class ReportDocumentsTest : public test::ReportsScreenTest {
protected:
    // Several expected texts are literal English, such as "This month" and "Uncategorized", so the
    // language must be fixed before a test opens its controller.
    void SetUp() override
    {
        ReportsScreenTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }

    // Blocks until the rows of all pages are in. Data written between buildDocument and this call
    // can therefore matter, which ADocumentKeepsItsMoment puts to use.
    QList<ReportRow> rowsOf(const ReportDocument& doc) { return test::await(doc.allRows()); }
    // Keeps the order of the summary, so comparing the result with a list checks the order of the
    // lines as well as their wording.
    static QStringList labels(const ReportDocument& doc)
    {
        QStringList out;
        for (const ReportSummaryLine& line : doc.summary) {
            out << line.label;
        }
        return out;
    }
};

// What each of the seven documents is titled, sums up and lists.
TEST_F(ReportDocumentsTest, TitlesSummariesAndColumnsOfEveryDocument)
{
    ReportsController& c = openController();
    struct Column {
        const char* header;
        bool numeric;
        int width;
    };
    // The flag picks the segment of a tab that has two: for inventory, false gives the valuation
    // and true the dead stock. Such a tab appears twice, once for each value; sales, profit and
    // expenses have one document and pass false.
    const struct {
        const char* what;
        ReportTab tab;
        bool flag;
        const char* title;
        QList<const char*> summary;
        QList<Column> columns;
    } cases[] = {
        {"sales", ReportTab::sales, false, "reports.docSalesReport",
            {"reports.sumNetRevenue", "reports.sumSales", "reports.sumCategories"},
            {{"reports.docColCashier", false, 3}, {"reports.docColSales", true, 1},
                {"reports.docColRevenue", true, 2}, {"reports.docColProfit", true, 2}}},
        {"profit", ReportTab::profit, false, "reports.docProfitReport",
            {"reports.sumRevenue", "reports.sumCogs", "reports.sumGrossProfit", "reports.sumExpenses",
                "reports.sumNetProfit"},
            {{"reports.docColPeriod", false, 2}, {"reports.docColRevenue", true, 2},
                {"reports.docColCogs", true, 2}, {"reports.docColGross", true, 2},
                {"reports.docColExpenses", true, 2}, {"reports.docColNet", true, 2}}},
        {"valuation", ReportTab::inventory, false, "reports.docInventoryValuationReport",
            {"reports.sumProducts", "reports.sumUnits", "reports.sumCostValue", "reports.sumRetailValue",
                "reports.sumPotentialMargin"},
            {{"reports.docColProduct", false, 4}, {"reports.docColCategory", false, 2},
                {"reports.docColStock", true, 1}, {"reports.docColCostValue", true, 2},
                {"reports.docColRetailValue", true, 2}}},
        {"dead stock", ReportTab::inventory, true, "reports.docInventoryDeadStockReport",
            {"reports.sumStockAtCost", "reports.sumUnsoldSince"},
            {{"reports.docColProduct", false, 4}, {"reports.docColStock", true, 1},
                {"reports.docColCostValue", true, 2}, {"reports.docColLastSold", false, 2}}},
        {"expenses", ReportTab::expenses, false, "reports.docExpensesReport",
            {"reports.sumTotalExpenses", "reports.sumCategories"},
            {{"reports.docColCategory", false, 3}, {"reports.docColEntries", true, 1},
                {"reports.docColTotal", true, 2}, {"reports.docColShare", true, 1}}},
        {"debtors", ReportTab::customers, false, "reports.docCustomerDebtorsReport",
            {"reports.sumOutstandingDebt"},
            {{"reports.docColCustomer", false, 3}, {"reports.docColPhone", false, 2},
                {"reports.docColBalance", true, 2}, {"reports.docColPurchases", true, 2}}},
        {"top customers", ReportTab::customers, true, "reports.docTopCustomersReport",
            {"reports.sumOutstandingDebt"},
            {{"reports.docColCustomer", false, 3}, {"reports.docColPhone", false, 2},
                {"reports.docColBalance", true, 2}, {"reports.docColPurchases", true, 2}}},
        {"supplier balances", ReportTab::suppliers, false, "reports.docSupplierBalancesReport",
            {"reports.sumTotalOwed"},
            {{"reports.docColSupplier", false, 3}, {"reports.docColPhone", false, 2},
                {"reports.docColBalance", true, 2}, {"reports.docColPurchases", true, 2}}},
        {"supplier volume", ReportTab::suppliers, true, "reports.docSupplierVolumeReport",
            {"reports.sumTotalOwed"},
            {{"reports.docColSupplier", false, 3}, {"reports.docColPhone", false, 2},
                {"reports.docColBalance", true, 2}, {"reports.docColPurchases", true, 2}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // One controller serves all the cases, so each case sets the tab and all three segments
        // again; otherwise a segment left on by an earlier case would carry over. Each change is
        // run to its end before the document is built.
        run(c.selectTab(k.tab));
        run(c.setCustomersSegment(k.flag));
        run(c.setSuppliersSegment(k.flag));
        run(c.setInventorySegment(k.flag));
        const ReportDocument doc = c.buildDocument();
        EXPECT_EQ(doc.title, tr(k.title));
        // No test step picks a range here, so "This month" is the range the controller opens with.
        EXPECT_EQ(doc.subtitle, reportTabLabel(k.tab) + u" · This month"_s);
        QStringList summary;
        for (const char* key : k.summary) {
            summary << tr(key);
        }
        EXPECT_EQ(labels(doc), summary);
        QList<ReportColumn> columns;
        // Rebuilds the expected columns with translated headers, so that one comparison covers
        // header, alignment flag, relative width and order.
        for (const Column& column : k.columns) {
            columns.append({tr(column.header), column.numeric, column.width});
        }
        EXPECT_EQ(doc.columns, columns);
    }
}

TEST_F(ReportDocumentsTest, SummaryValuesAndTheInventoryBeforeItsFirstLoad)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(QDateTime(kToday, QTime(9, 0)).toUTC(), tea, 1500, 600);
    ReportsController& c = openController();
    // Assigned directly, not through selectTab, so no inventory figures have been loaded and the
    // valuation has nothing to sum up.
    c.tab = ReportTab::inventory;
    ReportDocument doc = c.buildDocument();
    ASSERT_EQ(doc.summary.size(), 0) << "valuation before the first load";
    c.showDeadStock = true;
    doc = c.buildDocument();
    // Of the two dead stock lines only the date remains before a load, because it follows from
    // today's date alone; the stock at cost needs loaded figures.
    ASSERT_EQ(doc.summary.size(), 1);
    EXPECT_EQ(doc.summary.first().label, tr("reports.sumUnsoldSince"));
    // Counting back from 18 March, 18 days lead to 28 February, 28 more to 31 January, and the
    // remaining 14 to 17 January.
    EXPECT_EQ(doc.summary.first().value, u"17/01/2026"_s) << "60 days before 18 March";

    // The sales figures are already there from opening the controller, so switching back without a
    // load still gives a full summary.
    c.tab = ReportTab::sales;
    doc = c.buildDocument();
    EXPECT_EQ(doc.summary,
        (QList<ReportSummaryLine>{{tr("reports.sumNetRevenue"), formatMoney(1500)},
            {tr("reports.sumSales"), u"1"_s}, {tr("reports.sumCategories"), u"1"_s}}));
    // Profit needs its own load. In the order of its summary, index 2 is the gross profit and
    // index 4 the net profit: 1500 - 600 = 900, and with no expenses written both are the same.
    run(c.selectTab(ReportTab::profit));
    doc = c.buildDocument();
    EXPECT_EQ(doc.summary.at(2).value, formatMoney(900));
    EXPECT_EQ(doc.summary.at(4).value, formatMoney(900));
}

TEST_F(ReportDocumentsTest, RowTexts)
{
    const QString drinks = addCategory(u"Drinks"_s);
    FixtureItem shirt;
    shirt.productName = u"Shirt"_s;
    // A fractional stock brings out the rounding of both values: 2.5 x 101 = 252.5 becomes 253 and
    // 2.5 x 201 = 502.5 becomes 503.
    shirt.stock = 2.5;
    shirt.cost = 101;
    shirt.price = 201;
    shirt.unit = u"kg"_s;
    shirt.categoryId = drinks;
    const QString shirtId = addItem(shirt);
    FixtureItem jacket;
    jacket.productName = u"Jacket"_s;
    jacket.stock = 1;
    jacket.cost = 7;
    // Copied before the variant name is set, so the variant has the jacket's stock of 1 and cost
    // of 7. Product and variant together give one row, "Jacket — Red", not two.
    FixtureItem red = jacket;
    red.variantName = u"Red"_s;
    addItemVariant(addItem(jacket), red);
    FixtureItem old;
    old.productName = u"Old stock"_s;
    old.stock = 3;
    old.cost = 10;
    const QString oldId = addItem(old);
    // Sold on 2 January, before the 60-day limit of 17 January, so the item still counts as dead
    // stock while having a date to show. The movement leaves the stock at 3, as the expected texts
    // below confirm.
    addMovement({oldId, std::nullopt, u"sale"_s, -1, QDateTime(QDate(2026, 1, 2), QTime(12, 0)).toUTC()});

    ReportsController& c = openController();
    // The rows need no selectTab: the document fetches them itself, even though the tab's own
    // figures were not loaded.
    c.tab = ReportTab::inventory;
    QList<ReportRow> rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0),
        (ReportRow{
            u"Shirt"_s, u"Drinks"_s, u"2.5 "_s + unitLabel(u"kg"_s), formatMoney(253), formatMoney(503)}))
        << "2.5 at 101 is 252.5, which rounds to 253";
    // The expected order follows the value at cost, highest first: 253 for the shirt, 30 for the
    // old stock (3 x 10) and 7 for the jacket.
    EXPECT_EQ(rows.at(1).first(), u"Old stock"_s);
    EXPECT_EQ(rows.at(1).at(1), u"Uncategorized"_s);
    EXPECT_EQ(rows.at(2).first(), u"Jacket \u2014 Red"_s);

    c.showDeadStock = true;
    rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1),
        (ReportRow{u"Old stock"_s, u"3 "_s + unitLabel(u"pcs"_s), formatMoney(30), u"02/01/2026"_s}));
    // The shirt has no sale movement at all, so a text takes the place of the date.
    EXPECT_EQ(rows.at(0).at(3), tr("reports.docNever"));
    EXPECT_EQ(rows.at(2).first(), u"Jacket \u2014 Red"_s);

    // Amal has no phone number, which the row shows as a dash, not as an empty cell; Badr has one
    // and no purchases, which shows as zero with a count of (0).
    const QString amal = addCustomer({{}, u"Amal"_s, std::nullopt, 500, 0, true});
    addCustomer({{}, u"Badr"_s, u"0790000000"_s, 200, 0, true});
    ShopHistory bought;
    // The new variable hides the fixture's method of the same name even within its own
    // initializer, so this-> is required. The line sells one piece for 300 at a cost of 10, the
    // figures the purchases, profit and sales rows below are built on.
    FixtureSale sale
        = this->sale(QDateTime(kToday, QTime(10, 0)).toUTC(), u"completed"_s, {line(oldId, 1, 300, 10)});
    sale.customerId = amal;
    bought.sales.append(sale);
    write(bought);
    c.tab = ReportTab::customers;
    rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(
        rows.at(0), (ReportRow{u"Amal"_s, u"\u2014"_s, formatMoney(500), formatMoney(300) + u" (1)"_s}));
    EXPECT_EQ(
        rows.at(1), (ReportRow{u"Badr"_s, u"0790000000"_s, formatMoney(200), formatMoney(0) + u" (0)"_s}));

    addSupplier({{}, u"Acme"_s, std::nullopt, 900, 0, true});
    c.tab = ReportTab::suppliers;
    rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0), (ReportRow{u"Acme"_s, u"\u2014"_s, formatMoney(900), formatMoney(0) + u" (0)"_s}));

    // A range of one day splits the profit into hours, so there are 24 rows from "00" to "23",
    // including hours without sales.
    run(c.setPreset(ReportRangePreset::today));
    run(c.selectTab(ReportTab::profit));
    rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 24);
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_EQ(rows.at(hour).first(), twoDigits(hour)) << "the raw keys";
    }
    // The sale at 10:00 local time lands in row 10: revenue 300, cost 10, gross profit 290, no
    // expenses, net profit 290.
    EXPECT_EQ(rows.at(10),
        (ReportRow{
            u"10"_s, formatMoney(300), formatMoney(10), formatMoney(290), formatMoney(0), formatMoney(290)}));

    run(c.selectTab(ReportTab::sales));
    rows = rowsOf(c.buildDocument());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0), (ReportRow{owner().fullName, u"1"_s, formatMoney(300), formatMoney(290)}))
        << "the cashier's full name";
}

// An export takes its filter and its total when it is made: what happens on screen afterwards
// changes nothing in it.
TEST_F(ReportDocumentsTest, ADocumentKeepsItsMoment)
{
    addStockItems(60);
    sql(u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES ('cat-2', 'Rent', ?, ?)"_s,
        {nowIso(), nowIso()});
    ShopHistory costs;
    costs.expenses.append({100, QDateTime(kToday, QTime(9, 0)).toUTC(), true, QString()});
    costs.expenses.append({200, QDateTime(kToday, QTime(9, 0)).toUTC(), true, u"cat-2"_s});
    write(costs);

    ReportsController& c = openController();
    run(c.selectTab(ReportTab::inventory));
    // Ten of the sixty items match. The search is cleared before the rows are read, so a document
    // that looked at the live filter would return more than ten.
    run(c.setInventorySearch(u"Item 05"_s));
    const ReportDocument valuation = c.buildDocument();
    run(c.setInventorySearch(QString()));
    EXPECT_EQ(rowsOf(valuation).size(), 10);

    run(c.selectTab(ReportTab::expenses));
    const ReportDocument expenses = c.buildDocument();
    // The 700 goes to the same category as the 100, so a document that followed the data would
    // show 800 and two entries there.
    ShopHistory more;
    more.expenses.append({700, QDateTime(kToday, QTime(10, 0)).toUTC(), true, QString()});
    write(more);
    run(c.load());
    // Makes sure the controller has moved on to 1000; without this the checks below could pass
    // simply because nothing had changed.
    ASSERT_EQ(c.expensesTotal.value(), 1000);
    const QList<ReportRow> rows = rowsOf(expenses);
    ASSERT_EQ(rows.size(), 2);
    // The shares use the total of 300 from when the document was built: 200 / 300 = 66.7% and 100
    // / 300 = 33.3%. Against the new total they would be 20% and 10%.
    EXPECT_EQ(rows.at(0), (ReportRow{u"Rent"_s, u"1"_s, formatMoney(200), u"66.7%"_s}));
    EXPECT_EQ(rows.at(1), (ReportRow{u"Test costs"_s, u"1"_s, formatMoney(100), u"33.3%"_s}));
    EXPECT_EQ(expenses.summary.first().value, formatMoney(300));
}

// The export reads the whole list again in pages of 200: the same rows as the screen's pages of
// 50 read one after another.
TEST_F(ReportDocumentsTest, TheRowsAreTheScreenPagesReadInTurn)
{
    // 460 is a multiple of neither page size, so both ways of reading end on a partly filled page:
    // 200 + 200 + 60 for the export, and nine pages of 50 and one of 10 on the screen.
    addDebtors(460);
    ReportsController& c = openController();
    run(c.selectTab(ReportTab::customers));
    QStringList screen;
    for (int page = 1; page <= 10; ++page) {
        run(c.goToCustomersPage(page));
        for (const CustomerReportRow& row : c.customerRows.value()) {
            screen << row.name;
        }
    }
    QStringList exported;
    for (const ReportRow& row : rowsOf(c.buildDocument())) {
        exported << row.first();
    }
    // Checked apart from the comparison, since two lists cut short in the same way would still be
    // equal.
    EXPECT_EQ(screen.size(), 460);
    EXPECT_EQ(exported, screen);
}

} // namespace
} // namespace zavod

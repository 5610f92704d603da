/*
 * Turns the figures and flags held in a ReportDocumentInput into the export document of one report
 * tab. buildReportDocument writes the subtitle and hands over to the build function of the tab,
 * which sets the title, summary, columns and row source. The source is a closure over copies of
 * the repository and its arguments; a call with a page number starts a coroutine that queries that
 * page, or serves a list held in memory, and formats its records through a cells function. A cells
 * function must give its texts in the order of the columns set by the build function that uses it,
 * since nothing else ties the two together.
 */
#include "reports_screen/report_documents.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "products/product_units.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// 5,184,000 seconds: 60 spans of exactly 24 hours, not calendar days.
constexpr qint64 kDeadStockSeconds = 60LL * 24 * 60 * 60;
// Must stay the same from page to page of one read, because the place of page n in the list
// depends on it.
constexpr int kPageSize = ReportDocument::kExportPageSize;

QString tr(const QString& key)
{
    return trKey(key);
}

ReportColumn text(const QString& key, int width)
{
    return ReportColumn{tr(key), false, width};
}

ReportColumn numeric(const QString& key, int width)
{
    return ReportColumn{tr(key), true, width};
}

QString quantityText(double quantity, const QString& unit)
{
    return formatGroupedQty(quantity) + u" "_s + unitLabel(unit);
}

// A missing phone and an empty one both show as a dash, so the cell is not left blank.
QString phoneText(const std::optional<QString>& phone)
{
    return phone && !phone->isEmpty() ? *phone : u"\u2014"_s;
}

// Puts two figures into one cell: a count of 12 ends the text with " (12)".
QString purchasesText(qint64 total, qint64 count)
{
    return formatMoney(total) + u" ("_s + QString::number(count) + u")"_s;
}

ReportRow cashierCells(const CashierSalesRow& row)
{
    return {cashierDisplayName(row.name), formatInteger(row.count), formatMoney(row.revenue),
        formatMoney(row.profit)};
}

ReportRow profitCells(const ProfitTrendPoint& point)
{
    // Net is gross less expenses: revenue 1000, cost 600 and expenses 150 give gross 400 and net
    // 250. Amounts stay whole minor units throughout, so these columns need no rounding.
    const qint64 gross = point.revenue - point.costOfGoods;
    return {point.key, formatMoney(point.revenue), formatMoney(point.costOfGoods), formatMoney(gross),
        formatMoney(point.expenses), formatMoney(gross - point.expenses)};
}

ReportRow valuationCells(const StockValuationRow& row)
{
    // Quantities can be fractional, so the value is worked out in floating point and then brought
    // back to whole minor units: 2.5 at 199 is 497.5 before rounding. Each row is rounded by
    // itself, so the column need not add up to the summary figure to the last unit.
    return {joinVariantName(row.productName, row.variantName), categoryDisplayName(row.categoryName),
        quantityText(row.stockQty, row.unit),
        formatMoney(roundMinorUnits(row.stockQty * static_cast<double>(row.costPrice))),
        formatMoney(roundMinorUnits(row.stockQty * static_cast<double>(row.salePrice)))};
}

ReportRow deadStockCells(const DeadStockRow& row)
{
    // The cost value comes ready with the row, and an item with no last sale gets the "never" text
    // in place of a date.
    return {joinVariantName(row.productName, row.variantName), quantityText(row.stockQty, row.unit),
        formatMoney(row.costValue), row.lastSold ? formatDate(*row.lastSold) : tr(u"reports.docNever"_s)};
}

ReportRow customerCells(const CustomerReportRow& row)
{
    return {row.name, phoneText(row.phone), formatMoney(row.creditBalance),
        purchasesText(row.purchaseTotal, row.purchaseCount)};
}

ReportRow supplierCells(const SupplierReportRow& row)
{
    return {row.name, phoneText(row.phone), formatMoney(row.balance),
        purchasesText(row.purchaseTotal, row.purchaseCount)};
}

// Each reads one page of a list again and formats it; plain functions, so that the sources
// below hold their arguments in the coroutine frame rather than in a lambda's captures.
QCoro::Task<ReportRowPage> cashierPage(ReportsRepository repo, QDateTime from, QDateTime to, int page)
{
    co_return pagedRowTexts(co_await repo.salesByCashier(from, to, page, kPageSize), cashierCells);
}

QCoro::Task<ReportRowPage> valuationPage(ReportsRepository repo, QString search, int page)
{
    co_return pagedRowTexts(co_await repo.inventoryValuationPage(page, kPageSize, search), valuationCells);
}

QCoro::Task<ReportRowPage> deadStockPage(ReportsRepository repo, QDateTime cutoff, int page)
{
    co_return pagedRowTexts(co_await repo.deadStockPage(cutoff, page, kPageSize), deadStockCells);
}

QCoro::Task<ReportRowPage> customerPage(
    ReportsRepository repo, bool top, QDateTime from, QDateTime to, int page)
{
    // The flag only changes what the repository is asked for; both lists share one row type and so
    // one set of cells.
    co_return pagedRowTexts(co_await repo.customersPage(top, from, to, page, kPageSize), customerCells);
}

QCoro::Task<ReportRowPage> supplierPage(
    ReportsRepository repo, bool byVolume, QDateTime from, QDateTime to, int page)
{
    co_return pagedRowTexts(co_await repo.suppliersPage(byVolume, from, to, page, kPageSize), supplierCells);
}

// Gives a held list the same coroutine form as a query. Its total equals the number of rows on
// page 1, so a reader going by the total ends there; an empty list ends the reading with its empty
// first page.
template <typename T, typename Format>
QCoro::Task<ReportRowPage> heldPage(QList<T> records, Format format, int page)
{
    co_return singlePageRowTexts(records, format, page);
}

ReportSummaryLine line(const QString& key, QString value)
{
    return {tr(key), std::move(value)};
}

void buildSales(ReportDocument& doc, const ReportDocumentInput& in, const ReportsRepository& repo)
{
    doc.title = tr(u"reports.docSalesReport"_s);
    // These figures are fixed now, while the cashier rows are queried when the document is read,
    // so a sale recorded in between can show in the rows and not here.
    doc.summary = {line(u"reports.sumNetRevenue"_s, formatMoney(in.netRevenue)),
        line(u"reports.sumSales"_s, formatInteger(in.salesCount)),
        line(u"reports.sumCategories"_s, formatInteger(in.categoryRows))};
    // Widths are relative: 3, 1, 2 and 2 give the cashier column 3/8 of the table.
    doc.columns = {text(u"reports.docColCashier"_s, 3), numeric(u"reports.docColSales"_s, 1),
        numeric(u"reports.docColRevenue"_s, 2), numeric(u"reports.docColProfit"_s, 2)};
    // Captured by value, because the source is called after this function has returned and `in`
    // may be gone.
    doc.rows = [repo, from = in.from, to = in.to](int page) { return cashierPage(repo, from, to, page); };
}

void buildProfit(ReportDocument& doc, const ReportDocumentInput& in)
{
    const QList<ProfitTrendPoint>& trend = in.profitTrend;
    // Summed from the same points that become the rows, so the summary and the columns agree. An
    // empty trend gives zeros.
    qint64 revenue = 0;
    qint64 cost = 0;
    qint64 expenses = 0;
    for (const ProfitTrendPoint& point : trend) {
        revenue += point.revenue;
        cost += point.costOfGoods;
        expenses += point.expenses;
    }
    doc.title = tr(u"reports.docProfitReport"_s);
    doc.summary
        = {line(u"reports.sumRevenue"_s, formatMoney(revenue)), line(u"reports.sumCogs"_s, formatMoney(cost)),
            line(u"reports.sumGrossProfit"_s, formatMoney(revenue - cost)),
            line(u"reports.sumExpenses"_s, formatMoney(expenses)),
            line(u"reports.sumNetProfit"_s, formatMoney(revenue - cost - expenses))};
    doc.columns = {text(u"reports.docColPeriod"_s, 2), numeric(u"reports.docColRevenue"_s, 2),
        numeric(u"reports.docColCogs"_s, 2), numeric(u"reports.docColGross"_s, 2),
        numeric(u"reports.docColExpenses"_s, 2), numeric(u"reports.docColNet"_s, 2)};
    // `trend` is a reference, but capturing it by value copies the list itself; QList shares its
    // data until written to, so this costs little.
    doc.rows = [trend](int page) { return heldPage(trend, profitCells, page); };
}

// Builds one of two documents: dead stock, which returns early, or the valuation. Either can be
// made without a stock summary; only the lines that depend on it are then left out.
void buildInventory(ReportDocument& doc, const ReportDocumentInput& in, const ReportsRepository& repo)
{
    const std::optional<ReportStockSummary>& stock = in.stockSummary;
    if (in.deadStock) {
        // Worked out once for both the summary line and the query, so the date shown is the one
        // the rows were chosen by.
        const QDateTime cutoff = deadStockCutoff(in.now);
        doc.title = tr(u"reports.docInventoryDeadStockReport"_s);
        if (stock) {
            doc.summary.append(line(u"reports.sumStockAtCost"_s, formatMoney(stock->costValue)));
        }
        doc.summary.append(line(u"reports.sumUnsoldSince"_s, formatDate(cutoff)));
        doc.columns = {text(u"reports.docColProduct"_s, 4), numeric(u"reports.docColStock"_s, 1),
            numeric(u"reports.docColCostValue"_s, 2), text(u"reports.docColLastSold"_s, 2)};
        doc.rows = [repo, cutoff](int page) { return deadStockPage(repo, cutoff, page); };
        return;
    }
    doc.title = tr(u"reports.docInventoryValuationReport"_s);
    // Without a stock summary the list stays empty, and both the PDF and the spreadsheet then skip
    // the summary along with the space after it.
    if (stock) {
        doc.summary = {line(u"reports.sumProducts"_s, formatInteger(stock->productCount)),
            line(u"reports.sumUnits"_s, formatGroupedQty(stock->units)),
            line(u"reports.sumCostValue"_s, formatMoney(stock->costValue)),
            line(u"reports.sumRetailValue"_s, formatMoney(stock->retailValue)),
            line(u"reports.sumPotentialMargin"_s, formatMoney(stock->retailValue - stock->costValue))};
    }
    doc.columns = {text(u"reports.docColProduct"_s, 4), text(u"reports.docColCategory"_s, 2),
        numeric(u"reports.docColStock"_s, 1), numeric(u"reports.docColCostValue"_s, 2),
        numeric(u"reports.docColRetailValue"_s, 2)};
    // The search text goes to the query alone; the summary figures are taken from the input as
    // they are.
    doc.rows = [repo, search = in.valuationSearch](int page) { return valuationPage(repo, search, page); };
}

void buildExpenses(ReportDocument& doc, const ReportDocumentInput& in)
{
    doc.title = tr(u"reports.docExpensesReport"_s);
    doc.summary = {line(u"reports.sumTotalExpenses"_s, formatMoney(in.expensesTotal)),
        line(u"reports.sumCategories"_s, formatInteger(in.expensesByCategory.size()))};
    doc.columns = {text(u"reports.docColCategory"_s, 3), numeric(u"reports.docColEntries"_s, 1),
        numeric(u"reports.docColTotal"_s, 2), numeric(u"reports.docColShare"_s, 1)};
    // The total of the moment the document was made, so that the shares add up.
    const qint64 total = in.expensesTotal;
    // Holds the total by value since it runs later, from within the row source. With a total of
    // 2000, a category of 250 shows "12.5%".
    const auto cells = [total](const ExpenseByCategoryRow& row) {
        return ReportRow{categoryDisplayName(row.categoryName), formatInteger(row.count),
            formatMoney(row.total), expenseShareText(row.total, total)};
    };
    doc.rows = [rows = in.expensesByCategory, cells](int page) { return heldPage(rows, cells, page); };
}

void buildCustomers(ReportDocument& doc, const ReportDocumentInput& in, const ReportsRepository& repo)
{
    // The same flag picks the title here and the query below, so the two must be changed together.
    // Columns and the debt line are common to both lists.
    doc.title
        = tr(in.topCustomers ? u"reports.docTopCustomersReport"_s : u"reports.docCustomerDebtorsReport"_s);
    doc.summary = {line(u"reports.sumOutstandingDebt"_s, formatMoney(in.customerDebt))};
    doc.columns = {text(u"reports.docColCustomer"_s, 3), text(u"reports.docColPhone"_s, 2),
        numeric(u"reports.docColBalance"_s, 2), numeric(u"reports.docColPurchases"_s, 2)};
    doc.rows = [repo, top = in.topCustomers, from = in.from, to = in.to](
                   int page) { return customerPage(repo, top, from, to, page); };
}

void buildSuppliers(ReportDocument& doc, const ReportDocumentInput& in, const ReportsRepository& repo)
{
    // As with customers, the flag decides both the title and the query, while the columns stay the
    // same.
    doc.title = tr(
        in.suppliersByVolume ? u"reports.docSupplierVolumeReport"_s : u"reports.docSupplierBalancesReport"_s);
    doc.summary = {line(u"reports.sumTotalOwed"_s, formatMoney(in.owedToSuppliers))};
    doc.columns = {text(u"reports.docColSupplier"_s, 3), text(u"reports.docColPhone"_s, 2),
        numeric(u"reports.docColBalance"_s, 2), numeric(u"reports.docColPurchases"_s, 2)};
    doc.rows = [repo, byVolume = in.suppliersByVolume, from = in.from, to = in.to](
                   int page) { return supplierPage(repo, byVolume, from, to, page); };
}

} // namespace

QDateTime deadStockCutoff(const QDateTime& now)
{
    // Going to UTC first gives a result free of local clock changes: 30 July 10:00 UTC gives 31
    // May 10:00 UTC.
    return now.toUTC().addSecs(-kDeadStockSeconds);
}

ReportDocument buildReportDocument(const ReportDocumentInput& input, const ReportsRepository& repository)
{
    ReportDocument doc;
    doc.subtitle = trKey(u"reports.docReportSubtitle"_s,
        {{u"tab"_s, reportTabLabel(input.tab)}, {u"range"_s, input.rangeLabel}});
    // Each case must set title, columns and rows, as the document starts with none of them. There
    // is no default, so that a compiler can warn when a new tab has no case.
    switch (input.tab) {
    case ReportTab::sales:
        buildSales(doc, input, repository);
        break;
    case ReportTab::profit:
        buildProfit(doc, input);
        break;
    case ReportTab::inventory:
        buildInventory(doc, input, repository);
        break;
    case ReportTab::expenses:
        buildExpenses(doc, input);
        break;
    case ReportTab::customers:
        buildCustomers(doc, input, repository);
        break;
    case ReportTab::suppliers:
        buildSuppliers(doc, input, repository);
        break;
    }
    return doc;
}

} // namespace zavod

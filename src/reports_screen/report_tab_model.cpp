/*
 * Computes the figures and texts that the report tabs show and assembles the summary cards of each
 * tab. The layout helpers build on one another: the narrowest usable card decides how many columns
 * fit, and the column count decides the final card width. Money stays in whole minor units as
 * qint64 and passes through long double only where a division or a fractional quantity needs it.
 * The card builders only format what they are given and query nothing.
 */
#include "reports_screen/report_tab_model.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "dashboard/chart_model.h"
#include "reports_screen/report_document.h"

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace report_layout {

int tableSectionHeight(ReportTab tab)
{
    switch (tab) {
    case ReportTab::inventory:
        return 380;
    case ReportTab::customers:
    case ReportTab::suppliers:
        return 460;
    case ReportTab::sales:
    case ReportTab::profit:
    case ReportTab::expenses:
        break;
    }
    return 340;
}

int minimumCardWidth(double valueWidth)
{
    // Rounded up so that a fraction of a pixel cannot cut the value off: 130.2 becomes 131 + 84 =
    // 215, while 90 gives 174 and stays at the minimum of 200.
    return std::max(kMinimumCardWidth, static_cast<int>(std::ceil(valueWidth)) + kCardChrome);
}

int cardColumns(int width, int minimumWidth, int cards)
{
    // std::clamp() below needs an upper bound of at least 1, so a row without cards leaves here.
    if (cards <= 0) {
        return 1;
    }
    // n cards need n widths and n - 1 gaps; adding one gap to the width turns that into a plain
    // division. 900 pixels with a minimum of 200 give 912 / 212 = 4 columns.
    const int fit = (width + kCardGap) / (std::max(1, minimumWidth) + kCardGap);
    return std::clamp(fit, 1, cards);
}

int cardWidth(int width, int columns)
{
    // The gaps come off first: 900 pixels and 4 columns give (900 - 36) / 4 = 216. The division
    // drops the remainder, so a row may end a few pixels short, and a width smaller than the gaps
    // gives 0.
    return std::max(0, (width - (columns - 1) * kCardGap) / std::max(1, columns));
}

} // namespace report_layout

qint64 averageSale(qint64 netRevenue, qint64 salesCount)
{
    if (salesCount == 0) {
        return 0;
    }
    // 1000 over 3 sales gives 333, and a negative revenue of -5 over 2 gives -3.
    return std::llround(static_cast<long double>(netRevenue) / static_cast<long double>(salesCount));
}

QString reportShareText(qint64 amount, qint64 total)
{
    // expenseShareText() is reached only with a positive total.
    return total <= 0 ? u"0.0%"_s : expenseShareText(amount, total);
}

const QHash<QString, QString>& movementTypeLabels()
{
    // The values are translation keys, not texts. movementTypeText() translates at each call, so
    // this static table holds nothing that depends on the language.
    static const QHash<QString, QString> labels{
        {u"in"_s, u"reports.movementStockIn"_s},
        {u"out"_s, u"reports.movementStockOut"_s},
        {u"transfer"_s, u"reports.movementTransfer"_s},
        {u"adjustment"_s, u"reports.movementAdjustment"_s},
        {u"damage"_s, u"reports.movementDamage"_s},
        {u"sale"_s, u"reports.movementSale"_s},
        {u"purchase"_s, u"reports.movementPurchase"_s},
        {u"return"_s, u"reports.movementReturn"_s},
    };
    return labels;
}

QString movementTypeText(const QString& type)
{
    // The match is exact and case-sensitive: "sale" is translated, "Sale" comes back unchanged.
    const auto key = movementTypeLabels().constFind(type);
    return key == movementTypeLabels().constEnd() ? type : trKey(*key);
}

qint64 stockValue(qint64 unitPrice, double quantity)
{
    // A price of 333 and a quantity of 0.5 give 166.5 and so 167.
    return std::llround(static_cast<long double>(unitPrice) * static_cast<long double>(quantity));
}

QString purchasesText(qint64 total, qint64 count)
{
    return formatMoney(total) + u" ("_s + formatCount(count) + u")"_s;
}

QString phoneText(const std::optional<QString>& phone)
{
    // Trimming serves only the test for a blank phone; a phone with content is returned as stored,
    // outer spaces included.
    return phone && !phone->trimmed().isEmpty() ? *phone : u"—"_s;
}

QList<ReportCardSpec> salesCards(qint64 netRevenue, qint64 salesCount, qsizetype categoryRows)
{
    // Cards that leave out the last fields keep the defaults of ReportCardSpec: no accent and no
    // highlight.
    return {
        {trKey(u"reports.netRevenue"_s), formatMoney(netRevenue), IconGlyph::wallet, ReportAccent::primary,
            true},
        {trKey(u"reports.sales"_s), formatCount(salesCount), IconGlyph::receipt},
        {trKey(u"reports.averageSale"_s), formatMoney(averageSale(netRevenue, salesCount)), IconGlyph::chart},
        {trKey(u"reports.categoriesSold"_s), formatCount(categoryRows), IconGlyph::tag},
    };
}

ReportAccent netCardAccent(qint64 net)
{
    // A net of exactly 0 is not a loss and keeps the normal colour, here and in netCellAccent().
    return net < 0 ? ReportAccent::red : ReportAccent::purple;
}

ReportAccent netCellAccent(qint64 net)
{
    return net < 0 ? ReportAccent::red : ReportAccent::green;
}

QList<ReportCardSpec> profitCards(const ProfitSums& sums)
{
    // The cards read as one calculation: revenue 1000, cost 600, gross 400, expenses 150, net 250.
    return {
        {trKey(u"reports.netRevenue"_s), formatMoney(sums.revenue), IconGlyph::wallet, ReportAccent::primary},
        {trKey(u"reports.cogs"_s), formatMoney(sums.costOfGoods), IconGlyph::package, ReportAccent::orange},
        {trKey(u"reports.grossProfit"_s), formatMoney(sums.gross()), IconGlyph::barChart,
            ReportAccent::green},
        {trKey(u"reports.expenses"_s), formatMoney(sums.expenses), IconGlyph::wallet, ReportAccent::red},
        {trKey(u"reports.netProfit"_s), formatMoney(sums.net()), IconGlyph::chart, netCardAccent(sums.net()),
            true},
    };
}

QList<ReportCardSpec> expensesCards(qint64 total, const QList<ExpenseByCategoryRow>& rows)
{
    // Guards both uses of rows.first(), which needs a non-empty list. Nothing is sorted here, so
    // the rows must arrive with the largest total first for the last two cards to be right.
    const bool none = rows.isEmpty();
    return {
        {trKey(u"reports.totalExpenses"_s), formatMoney(total), IconGlyph::wallet, ReportAccent::red, true},
        {trKey(u"reports.categories"_s), formatCount(rows.size()), IconGlyph::tag},
        {trKey(u"reports.largestCategory"_s), none ? u"—"_s : categoryDisplayName(rows.first().categoryName),
            IconGlyph::package},
        {trKey(u"reports.largestAmount"_s), formatMoney(none ? 0 : rows.first().total), IconGlyph::wallet},
    };
}

QList<ReportCardSpec> inventoryCards(const std::optional<ReportStockSummary>& summary)
{
    // Without a summary the tab still gets its five cards, filled from a default-constructed one.
    // The margin is retail minus cost and turns negative when stock costs more than it sells for.
    const ReportStockSummary s = summary.value_or(ReportStockSummary{});
    return {
        {trKey(u"reports.stockAtCost"_s), formatMoney(s.costValue), IconGlyph::warehouse,
            ReportAccent::primary, true},
        {trKey(u"reports.stockAtRetail"_s), formatMoney(s.retailValue), IconGlyph::wallet,
            ReportAccent::green},
        {trKey(u"reports.potentialMargin"_s), formatMoney(s.retailValue - s.costValue), IconGlyph::barChart,
            ReportAccent::purple},
        {trKey(u"reports.activeProducts"_s), formatCount(s.productCount), IconGlyph::package},
        {trKey(u"reports.unitsInStock"_s), formatGroupedQty(s.units), IconGlyph::package},
    };
}

QList<ReportCardSpec> customersCards(qint64 debt, int listed)
{
    return {
        {trKey(u"reports.outstandingDebt"_s), formatMoney(debt), IconGlyph::person, ReportAccent::red, true},
        {trKey(u"reports.listedCustomers"_s), formatCount(listed), IconGlyph::people},
    };
}

QList<ReportCardSpec> suppliersCards(qint64 owed, int listed)
{
    return {
        {trKey(u"reports.totalOwedToSuppliers"_s), formatMoney(owed), IconGlyph::truck, ReportAccent::orange,
            true},
        {trKey(u"reports.listedSuppliers"_s), formatCount(listed), IconGlyph::people},
    };
}

} // namespace zavod

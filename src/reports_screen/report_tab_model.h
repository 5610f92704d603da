#pragma once

#include "core/icon_glyph.h"
#include "reports/report_rows.h"
#include "reports/sales_stats.h"
#include "reports_screen/report_range.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// The colours with a meaning on the report tabs; `primary` is the theme's.
enum class ReportAccent { none, primary, green, orange, purple, red };

// One summary card of a report tab: texts final, the value formatted.
struct ReportCardSpec {
    QString label;
    QString value;
    IconGlyph icon = IconGlyph::wallet;
    ReportAccent accent = ReportAccent::none;
    bool highlighted = false;

    bool operator==(const ReportCardSpec&) const = default;
};

// The layout rules every report tab shares.
namespace report_layout {
inline constexpr int kWideFrom = 980;
inline constexpr int kChartHeight = 300;
inline constexpr int kGap = 16;
inline constexpr int kCardGap = 12;
inline constexpr int kTabBarWidth = 176;
inline constexpr int kMinimumCardWidth = 200;
// What a card needs beside its value: icon box, gaps and paddings.
inline constexpr int kCardChrome = 84;

inline bool isWide(int width)
{
    return width >= kWideFrom;
}
// The height of a tab's table sections.
int tableSectionHeight(ReportTab tab);
// The narrowest card that shows the widest value (`valueWidth` pixels) on one line.
int minimumCardWidth(double valueWidth);
// Cards per row in `width`, between 1 and `cards` (1 when there are none).
int cardColumns(int width, int minimumWidth, int cards);
// The width of each card with `columns` cards in a row of `width`.
int cardWidth(int width, int columns);
} // namespace report_layout

// Net revenue ÷ number of sales rounded half away from zero; 0 without sales.
qint64 averageSale(qint64 netRevenue, qint64 salesCount);
// `amount`'s share of `total` with one decimal and "%"; "0.0%" when the total is not positive.
QString reportShareText(qint64 amount, qint64 total);
// The translation keys of the eight known stock movement types.
const QHash<QString, QString>& movementTypeLabels();
// The translated label of a movement type, or the type as stored when it is not a known one.
QString movementTypeText(const QString& type);
// round(price × quantity) to whole minor units, half away from zero.
qint64 stockValue(qint64 unitPrice, double quantity);
// "money (count)", the purchases cell of the customers and suppliers tables.
QString purchasesText(qint64 total, qint64 count);
// The phone, or "—".
QString phoneText(const std::optional<QString>& phone);

// The summary cards of each tab, from the values the controller holds.
QList<ReportCardSpec> salesCards(qint64 netRevenue, qint64 salesCount, qsizetype categoryRows);
struct ProfitSums {
    qint64 revenue = 0;
    qint64 costOfGoods = 0;
    qint64 expenses = 0;

    qint64 gross() const { return revenue - costOfGoods; }
    qint64 net() const { return gross() - expenses; }
};
QList<ReportCardSpec> profitCards(const ProfitSums& sums);
// The net of a profit row or card: red below 0, else purple on the card and green in the table.
ReportAccent netCardAccent(qint64 net);
ReportAccent netCellAccent(qint64 net);
QList<ReportCardSpec> expensesCards(qint64 total, const QList<ExpenseByCategoryRow>& rows);
QList<ReportCardSpec> inventoryCards(const std::optional<ReportStockSummary>& summary);
QList<ReportCardSpec> customersCards(qint64 debt, int listed);
QList<ReportCardSpec> suppliersCards(qint64 owed, int listed);

} // namespace zavod

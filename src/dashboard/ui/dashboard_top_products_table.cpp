/*
 * Builds a static table in the constructor: a header, a divider and one clickable line per
 * product. There is no shared grid; the header and each line have their own, and setColumns()
 * gives them the same column rules so that they line up. The rows are shown in the order given,
 * and new data needs a new table.
 */
#include "dashboard/ui/dashboard_top_products_table.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "dashboard/ui/fit_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kProfitGreen(0x2E, 0x7D, 0x32);
// Minimum width of the rank column, which has no stretch and so leaves the spare width to the
// others. Leaving out spacing, a 726 px line has 700 px to share: 200, 100, 200 and 200.
constexpr int kRankWidth = 26;
// Product, quantity, revenue and profit share the width 4 : 2 : 4 : 4 after the rank.
constexpr int kStretches[] = {0, 4, 2, 4, 4};

// A row that opens the products screen when tapped.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> tap)
        : m_tap(std::move(tap))
    {
        if (m_tap) {
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    // An empty tap leaves the row inert, and the event goes on to the default handling.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_tap && event->button() == Qt::LeftButton) {
            m_tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_tap;
};

// The default colour is an invalid QColor, which leaves the cell with FitText's own colour.
// Trailing alignment follows the layout direction: right in left-to-right, left in right-to-left.
FitText* numberCell(const QString& text, const QFont& font, const QColor& color = {})
{
    auto* cell = new FitText(text);
    cell->setTextFont(font);
    cell->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    if (color.isValid()) {
        cell->setColor(color);
    }
    return cell;
}

// Has to be applied to the header and to each line alike; a difference between them would shift
// the columns against each other.
void setColumns(QGridLayout* grid)
{
    grid->setColumnMinimumWidth(0, kRankWidth);
    for (int column = 1; column < 5; ++column) {
        grid->setColumnStretch(column, kStretches[column]);
    }
}

} // namespace

DashboardTopProductsTable::DashboardTopProductsTable(
    const QList<TopProductRow>& rows, std::function<void()> tap, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerGrid = new QGridLayout(header);
    headerGrid->setContentsMargins(0, 0, 0, 6);
    setColumns(headerGrid);
    const QStringList keys{u"dashboard.top.colRank"_s, u"dashboard.top.colProduct"_s,
        u"dashboard.top.colQty"_s, u"dashboard.top.colRevenue"_s, u"dashboard.top.colProfit"_s};
    for (int i = 0; i < keys.size(); ++i) {
        auto* label = new QLabel(trKey(keys[i]));
        label->setFont(theme.font(12, QFont::DemiBold));
        setStyleRole(label, u"muted"_s);
        // Columns 2 to 4 hold numbers, so their headings are trailing like numberCell(); rank and
        // product are leading.
        label->setAlignment(
            i >= 2 ? Qt::AlignTrailing | Qt::AlignVCenter : Qt::AlignLeading | Qt::AlignVCenter);
        headerGrid->addWidget(label, 0, i);
    }
    column->addWidget(header);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        u"background-color: %1; border: none;"_s.arg(cssColor(theme.scheme.outlineVariant)));
    column->addWidget(divider);

    const QFont bold = theme.font(14, QFont::DemiBold);
    const QFont plain = theme.font(14);
    for (int i = 0; i < rows.size(); ++i) {
        const TopProductRow& row = rows[i];
        // Each line gets its own copy of the action, so tap must stay usable for as long as the
        // table lives.
        auto* line = new TapRow(tap);
        line->setObjectName(u"topRow"_s);
        auto* grid = new QGridLayout(line);
        grid->setContentsMargins(0, 8, 0, 8);
        setColumns(grid);
        // The rank is just the position in the list, starting at 1; nothing is sorted here, so the
        // caller has to pass the best seller first.
        auto* rank = new QLabel(QString::number(i + 1));
        setStyleRole(rank, u"muted"_s);
        grid->addWidget(rank, 0, 0);
        auto* name = new AutoDirectionText(row.name);
        name->setMaxLines(1);
        name->setElide(true);
        name->setFont(plain);
        // Without this a long name would ask for more width in its own grid and push that line's
        // numbers out of their columns.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(name, 0, 1);
        grid->addWidget(numberCell(formatGroupedQty(row.quantity), plain), 0, 2);
        grid->addWidget(numberCell(formatMoney(row.revenue), bold), 0, 3);
        // Only a loss is red; a profit of exactly 0 is drawn in green.
        grid->addWidget(
            numberCell(formatMoney(row.profit), bold, row.profit < 0 ? theme.scheme.error : kProfitGreen), 0,
            4);
        column->addWidget(line);
        m_rows << line;
    }
    // Takes up spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
}

} // namespace zavod

/*
 * Builds a row for one low item, with its name and threshold in the middle and the remaining stock
 * in a badge. Whether the stock is used up is decided once, at construction, and sets the glyph,
 * the badge text and the shared status colour.
 */
#include "dashboard/ui/low_stock_row.h"

#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "products/product_units.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace zavod {

using namespace Qt::StringLiterals;

// The flag must be set in the initializer list, because statusColor() reads it in the body. Zero
// and negative quantities both count as out of stock, so a quantity of -3 never appears in the
// badge.
LowStockRow::LowStockRow(const StockItem& item, std::function<void()> tap, QWidget* parent)
    : QWidget(parent)
    , m_tap(std::move(tap))
    , m_outOfStock(item.stockQty <= 0)
{
    setObjectName(u"lowStockRow"_s);
    const AppTheme& theme = activeTheme();
    const QColor status = statusColor();
    if (m_tap) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* icon = new GlyphView(m_outOfStock ? IconGlyph::block : IconGlyph::warning, 20,
        [status](const AppTheme&) { return status; });
    auto* name = new AutoDirectionText(item.displayName());
    name->setMaxLines(1);
    name->setElide(true);
    name->setFont(theme.font(14, QFont::Medium));
    // Ignoring the name's preferred width keeps a long name from widening the row; it is elided
    // instead.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* level = new QLabel(trKey(u"dashboard.lowStock.threshold"_s,
        {{u"qty"_s, formatGroupedQty(item.lowStockThreshold)}, {u"unit"_s, unitLabel(item.unit)}}));
    setStyleRole(level, u"muted"_s);
    level->setFont(theme.font(12));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(level);

    m_badge = new QLabel(m_outOfStock
            ? trKey(u"dashboard.lowStock.outOfStock"_s)
            : ltrIsolate(formatGroupedQty(item.stockQty)) + u' ' + unitLabel(item.unit));
    m_badge->setFont(theme.font(12, QFont::DemiBold));
    // The badge background is the status colour at 12 percent opacity, behind text in the full
    // colour.
    m_badge->setStyleSheet(
        u"QLabel { color: %1; background-color: %2; border-radius: 8px; padding: 2px 8px; }"_s.arg(
            cssColor(status), cssColor(withOpacity(status, 0.12))));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
}

QString LowStockRow::badgeText() const
{
    return m_badge->text();
}

void LowStockRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tap && event->button() == Qt::LeftButton) {
        m_tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace zavod

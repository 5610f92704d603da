/*
 * Lays out a product's name above a detail line, with the expiry cell beside them, and turns the
 * row into a button when it is given an action. That action decides everything interactive: the
 * hand cursor, the hover background and the click all depend on it being set. The mouse enter and
 * leave handlers keep the hover flag, and the paint handler reads it.
 */
#include "dashboard/ui/expiry_product_row.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "dashboard/ui/expiry_text_style.h"
#include "products/expiry.h"
#include "products/product_units.h"
#include "products/ui/product_expiry_cell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kRadius = 6;
constexpr qreal kDetailSize = 11.5;
constexpr int kMinTextWidth = 40;

} // namespace

ExpiryProductRow::ExpiryProductRow(
    const Product& product, int windowDays, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    const AppTheme& theme = activeTheme();
    // A Latin name on an Arabic screen, or the other way round, reads in its own direction but
    // stays at the start of the row.
    m_name = new AutoDirectionText(product.name);
    m_name->setFont(theme.font(13, QFont::Medium));
    m_name->setMaxLines(1);
    m_name->setElide(true);
    m_name->setMinimumWidth(kMinTextWidth);
    m_name->setToolTip(product.name);
    // A product without an expiry date counts as 0 days here, so its text reads the same as for
    // one that expires today.
    const qint64 days = product.daysUntilExpiry(Clock::current().now()).value_or(0);
    const QString stock = trKey(u"expiry.dashboard.stock"_s,
        {{u"qty"_s, ltrIsolate(formatGroupedQty(product.stockQty)) + u' ' + unitLabel(product.unit)}});
    m_detail = new QLabel(expiryRelativeText(days) + u" \u00B7 "_s + stock);
    m_detail->setFont(expiryFont(kDetailSize));
    // Plain text keeps markup characters in the unit or translation from being interpreted.
    m_detail->setTextFormat(Qt::PlainText);
    setLabelInk(m_detail, theme.scheme.onSurfaceVariant);

    // Long names give way to the expiry cell rather than widen the card.
    m_detail->setMinimumWidth(kMinTextWidth);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addWidget(m_name);
    text->addWidget(m_detail);

    auto* cell = new ProductExpiryCell(product, windowDays);
    // The cell keeps its preferred width, and the text column, which has the only stretch, takes
    // the rest.
    cell->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(12);
    row->addLayout(text, 1);
    row->addWidget(cell, 0, Qt::AlignVCenter);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
    }
}

QString ExpiryProductRow::name() const
{
    return m_name->text();
}

QString ExpiryProductRow::detail() const
{
    return m_detail->text();
}

void ExpiryProductRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row is not a click, so a press can be cancelled by dragging away.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The action may take this row away with its card.
        const std::function<void()> tap = m_onTap;
        // Nothing may touch the row's members after this call, which is why it returns without
        // passing the event to the base class.
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ExpiryProductRow::enterEvent(QEnterEvent* event)
{
    // Without an action the flag stays false, so paintEvent draws no background.
    m_hovered = static_cast<bool>(m_onTap);
    update();
    QWidget::enterEvent(event);
}

void ExpiryProductRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ExpiryProductRow::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_hovered) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activeTheme().scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace zavod

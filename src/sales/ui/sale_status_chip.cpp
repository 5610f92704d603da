/*
 * Paints a sale's status as a tinted, rounded label. The status string is fixed at construction,
 * and the text and both colours are derived from it on each call, so nothing is cached. Measuring
 * and painting share the same label and font, which keeps the drawn text within the size asked
 * for.
 */
#include "sales/ui/sale_status_chip.h"

#include "core/ui/theme.h"
#include "sales/sales_history_types.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadH = 8;
constexpr int kPadV = 3;
constexpr qreal kRadius = 5;
constexpr qreal kTextPixels = 11.5;

} // namespace

SaleStatusChip::SaleStatusChip(const QString& status, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString SaleStatusChip::label() const
{
    return saleStatusLabel(m_status);
}

QColor SaleStatusChip::fillColor() const
{
    // These codes must match those in textColor(), or a chip would pair a status fill with the
    // theme's neutral text colour.
    if (m_status == u"completed"_s) {
        return QColor(0xE8, 0xF5, 0xE9);
    }
    if (m_status == u"partially_returned"_s) {
        return QColor(0xFF, 0xF3, 0xE0);
    }
    if (m_status == u"returned"_s) {
        return QColor(0xFF, 0xEB, 0xEE);
    }
    return activeTheme().scheme.surfaceContainerHigh;
}

QColor SaleStatusChip::textColor() const
{
    if (m_status == u"completed"_s) {
        return QColor(0x2E, 0x7D, 0x32);
    }
    if (m_status == u"partially_returned"_s) {
        return QColor(0x9A, 0x5B, 0x00);
    }
    if (m_status == u"returned"_s) {
        return QColor(0xB7, 0x1C, 0x1C);
    }
    return activeTheme().scheme.onSurfaceVariant;
}

QFont SaleStatusChip::labelFont()
{
    QFont font = activeTheme().font(12, QFont::DemiBold);
    // Pixel sizes are whole numbers; the half pixel comes through the point size.
    font.setPointSizeF(kTextPixels * 0.75);
    return font;
}

QSize SaleStatusChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A label 40 pixels wide gives 2 * 8 + 40 + 1 = 57 pixels.
    return {2 * kPadH + metrics.horizontalAdvance(label()) + 1, 2 * kPadV + metrics.height()};
}

void SaleStatusChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setFont(labelFont());
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, label());
}

QWidget* SaleStatusChip::cell(const QString& status)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SaleStatusChip(status), 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the chip stays at the start of the cell.
    row->addStretch(1);
    return cell;
}

} // namespace zavod

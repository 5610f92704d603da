#include "inventory/ui/stock_count_status_chip.h"

#include "core/translations.h"
#include "core/ui/theme.h"
#include "inventory/inventory_audit.h"

#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kRunningText(0x9A, 0x5B, 0x00);
const QColor kRunningFill(0xFF, 0xF3, 0xE0);
const QColor kDoneText(0x2E, 0x7D, 0x32);
const QColor kDoneFill(0xE8, 0xF5, 0xE9);

} // namespace

StockCountStatusChip::StockCountStatusChip(const QString& status, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
    , m_label(labelFor(status))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QString StockCountStatusChip::labelFor(const QString& status)
{
    if (status == kAuditInProgress) {
        return trKey(u"inventory.audit.statusInProgress"_s);
    }
    if (status == kAuditCompleted) {
        return trKey(u"inventory.audit.statusCompleted"_s);
    }
    if (status == kAuditCancelled) {
        return trKey(u"inventory.audit.statusCancelled"_s);
    }
    return status;
}

StockCountStatusChip::Colors StockCountStatusChip::colorsFor(const QString& status)
{
    if (status == kAuditInProgress) {
        return {kRunningText, kRunningFill};
    }
    if (status == kAuditCompleted) {
        return {kDoneText, kDoneFill};
    }
    const ColorScheme& scheme = activeTheme().scheme;
    return {scheme.onSurfaceVariant, scheme.surfaceContainerHighest};
}

QFont StockCountStatusChip::labelFont() const
{
    return activeTheme().font(activeTheme().surfaces.chipTextSize, QFont::Bold);
}

QSize StockCountStatusChip::sizeHint() const
{
    const SurfaceStyle& surfaces = activeTheme().surfaces;
    const QFontMetrics metrics(labelFont());
    return {2 * surfaces.chipPaddingHorizontal + metrics.horizontalAdvance(m_label),
        2 * surfaces.chipPaddingVertical + metrics.height()};
}

void StockCountStatusChip::paintEvent(QPaintEvent*)
{
    const Colors tint = colors();
    const qreal radius = activeTheme().surfaces.chipRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint().boundedTo(this->size());
    QRect box(QPoint(0, (height() - size.height()) / 2), size);
    if (layoutDirection() == Qt::RightToLeft) {
        box.moveRight(width() - 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.fill);
    painter.drawRoundedRect(QRectF(box), radius, radius);
    painter.setPen(tint.text);
    painter.setFont(labelFont());
    painter.drawText(box, Qt::AlignCenter, m_label);
}

} // namespace zavod

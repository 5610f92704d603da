/*
 * Turns a stored status string into a translated label and a pair of text and fill colours. The
 * label is worked out once, at construction, while the colours are derived from m_status on each
 * request, so the neutral pair comes from the theme active at that time.
 */
#include "inventory/ui/stock_count_status_chip.h"

#include "core/translations.h"
#include "core/ui/theme.h"
#include "inventory/inventory_audit.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The amber and green pairs are constants, so they stay the same whatever theme is active.
const QColor kRunningText(0x9A, 0x5B, 0x00);
const QColor kRunningFill(0xFF, 0xF3, 0xE0);
const QColor kDoneText(0x2E, 0x7D, 0x32);
const QColor kDoneFill(0xE8, 0xF5, 0xE9);

} // namespace

StockCountStatusChip::StockCountStatusChip(const QString& status, QWidget* parent)
    : PillLabel(labelFor(status), parent)
    , m_status(status)
{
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
    // A cancelled count and an unknown status both end up here.
    const ColorScheme& scheme = activeTheme().scheme;
    return {scheme.onSurfaceVariant, scheme.surfaceContainerHighest};
}

} // namespace zavod

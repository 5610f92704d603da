/*
 * Builds badges for order and table statuses, taking label and colour (and for tables the glyph)
 * from the shared status display functions, so that a status is not mapped to its looks here.
 */
#include "cafe/ui/status_badges.h"

#include "cafe/order_status_display.h"
#include "core/ui/order_status_badge.h"

namespace zavod {

OrderStatusBadge* orderStatusBadge(const QString& status, bool compact, QWidget* parent)
{
    auto* badge = new OrderStatusBadge(orderStatusLabel(status), orderStatusColor(status), parent);
    badge->setCompact(compact);
    return badge;
}

OrderStatusBadge* tableStatusBadge(TableStatus status, QWidget* parent)
{
    auto* badge = new OrderStatusBadge(tableStatusLabel(status), tableStatusColor(status), parent);
    badge->setGlyph(tableStatusGlyph(status));
    badge->setCompact(true);
    return badge;
}

} // namespace zavod

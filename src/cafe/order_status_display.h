#pragma once

#include "cafe/table_with_order.h"
#include "core/icon_glyph.h"

#include <QColor>
#include <QString>

#include <chrono>

namespace zavod {

// The translation of "cafe.orderStatus." + the status.
QString orderStatusLabel(const QString& status);
// The one colour of each order status on every café screen: closed blue grey, cancelled grey,
// open deep orange, bill requested purple, billed blue, anything else green.
QColor orderStatusColor(const QString& status);
// The icon of a table status badge: a dining bell while occupied, a receipt once the bill is
// asked for, a wallet while the printed bill waits to be paid, a check mark when free.
IconGlyph tableStatusGlyph(TableStatus status);

// A time open as the café screens write it: under an hour "cafe.duration.minutes" (@m), else
// "cafe.duration.hours" (@h, and @m the minutes past the hour in two digits). A negative span
// (another device's clock ahead of ours) reads as 0 minutes.
QString formatOpenDuration(std::chrono::milliseconds span);

} // namespace zavod

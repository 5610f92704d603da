#pragma once

#include "cafe/table_with_order.h"

#include <QString>

class QWidget;

namespace zavod {

class OrderStatusBadge;

// The badge of an order status: its label and colour, compact on cards, full size in dialogs.
OrderStatusBadge* orderStatusBadge(const QString& status, bool compact, QWidget* parent = nullptr);
// The compact badge of a table status, with the status's icon.
OrderStatusBadge* tableStatusBadge(TableStatus status, QWidget* parent = nullptr);

} // namespace zavod

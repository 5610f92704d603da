#pragma once

#include "core/errors.h"

#include <QString>

namespace zavod {

// The table already has an open order: "orders.error.tableOccupied".
class TableOccupiedException : public ConflictException {
public:
    TableOccupiedException();
};

// The order is paid or cancelled, so nothing may change it any more: "orders.error.closed".
class OrderClosedException : public ConflictException {
public:
    explicit OrderClosedException(const QString& orderNo);
};

// The order changed after the cashier loaded it: "orders.error.changed".
class OrderChangedException : public ConflictException {
public:
    OrderChangedException();
};

} // namespace zavod

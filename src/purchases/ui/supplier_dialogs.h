#pragma once

#include "purchases/supplier.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zavod {

class SuppliersController;

// The openers of the suppliers screen's dialogs. Each shows its dialog over `parent`'s window,
// modal, with the barcode scanner paused until it has closed by whatever way, and completes
// when it has closed. The supplier is the one the pressed button showed.

// The supplier form: a new supplier without `supplier`, else that one edited.
QCoro::Task<> openSupplierForm(
    QPointer<SuppliersController> controller, std::optional<Supplier> supplier, QWidget* parent);
QCoro::Task<> openSupplierPayment(
    QPointer<SuppliersController> controller, Supplier supplier, QWidget* parent);
QCoro::Task<> openSupplierStatement(
    QPointer<SuppliersController> controller, Supplier supplier, QWidget* parent);
// Asks through the registered dialog service; only a yes deactivates.
QCoro::Task<> confirmDeactivateSupplier(QPointer<SuppliersController> controller, Supplier supplier);

} // namespace zavod

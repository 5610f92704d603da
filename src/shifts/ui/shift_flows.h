#pragma once

#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace zavod {

class ShiftsController;

// The shifts screen's flows that ask the user first. Each ends quietly when the screen or its
// controller went away during a dialog.

// The opening cash dialog, then the open with its amount; a cancel opens nothing.
QCoro::Task<> runOpenShiftFlow(QPointer<ShiftsController> controller, QPointer<QWidget> parent);
// The close dialog over the shift's figures, then the close and its Z report; a cancel changes
// nothing and prints nothing.
QCoro::Task<> runCloseShiftFlow(
    QPointer<ShiftsController> controller, Shift shift, ShiftSummary summary, QPointer<QWidget> parent);
// The X report of the open shift.
QCoro::Task<> runXReport(QPointer<ShiftsController> controller, Shift shift, ShiftSummary summary);

} // namespace zavod

/*
 * Runs the dialogs that come before a shift is opened or closed and passes the answer on to the
 * controller. The QPointer arguments are held by value, so they read null once their object is
 * destroyed, even across an await.
 */
#include "shifts/ui/shift_flows.h"

#include "shifts/shifts_controller.h"
#include "shifts/ui/close_shift_dialog.h"
#include "shifts/ui/opening_cash_dialog.h"

#include <optional>

namespace zavod {

QCoro::Task<> runOpenShiftFlow(QPointer<ShiftsController> controller, QPointer<QWidget> parent)
{
    if (!controller) {
        co_return;
    }
    const std::optional<qint64> openingCash = co_await OpeningCashDialog::ask(parent.data());
    // An absent value is a cancel, whereas an amount of 0 still opens the shift.
    if (!openingCash || !controller) {
        co_return;
    }
    co_await controller->openShift(*openingCash);
}

QCoro::Task<> runCloseShiftFlow(
    QPointer<ShiftsController> controller, Shift shift, ShiftSummary summary, QPointer<QWidget> parent)
{
    if (!controller) {
        co_return;
    }
    const std::optional<CloseShiftResult> counted = co_await CloseShiftDialog::ask(summary, parent.data());
    if (!counted || !controller) {
        co_return;
    }
    co_await controller->closeAndPrint(shift, *counted);
}

QCoro::Task<> runXReport(QPointer<ShiftsController> controller, Shift shift, ShiftSummary summary)
{
    if (controller) {
        co_await controller->printReport(false, shift, summary);
    }
}

} // namespace zavod

/*
 * Coroutines that open the supplier dialogs and wait for them to finish. Each takes its supplier
 * by value and the controller as a `QPointer`, since the caller's widget or the controller may go
 * away while a dialog is open.
 */
#include "purchases/ui/supplier_dialogs.h"

#include "core/dialog_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/dialog_runner.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/supplier_form_dialog.h"
#include "purchases/ui/supplier_payment_dialog.h"
#include "purchases/ui/supplier_statement_dialog.h"

namespace zavod {

using namespace Qt::StringLiterals;

QCoro::Task<> openSupplierForm(
    QPointer<SuppliersController> controller, std::optional<Supplier> supplier, QWidget* parent)
{
    if (!controller) {
        co_return;
    }
    // An empty `supplier` is passed on as it is and gives the blank form for a new one.
    co_await runDialog(QPointer<QDialog>(new SupplierFormDialog(controller, std::move(supplier), parent)));
}

QCoro::Task<> openSupplierPayment(
    QPointer<SuppliersController> controller, Supplier supplier, QWidget* parent)
{
    if (!controller) {
        co_return;
    }
    co_await runDialog(QPointer<QDialog>(new SupplierPaymentDialog(controller, std::move(supplier), parent)));
}

QCoro::Task<> openSupplierStatement(
    QPointer<SuppliersController> controller, Supplier supplier, QWidget* parent)
{
    if (!controller) {
        co_return;
    }
    // This dialog gets the controller's settings, not the controller itself, so the null check
    // above must come before this call.
    co_await runDialog(
        QPointer<QDialog>(new SupplierStatementDialog(controller->settings(), std::move(supplier), parent)));
}

QCoro::Task<> confirmDeactivateSupplier(QPointer<SuppliersController> controller, Supplier supplier)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!controller || !dialogs) {
        co_return;
    }
    // The message takes the name now, before the supplier is moved into the controller call below.
    ConfirmRequest request{trKey(u"suppliers.deactivateTitle"_s),
        trKey(u"suppliers.deactivateMessage"_s, {{u"name"_s, supplier.name}}),
        trKey(u"suppliers.deactivateConfirm"_s), trKey(u"suppliers.cancel"_s), true};
    const bool confirmed = co_await dialogs->confirm(std::move(request));
    // The controller is tested again because it may have been destroyed while the question was
    // open; the check at the top holds only up to the `co_await`.
    if (!confirmed || !controller) {
        co_return;
    }
    co_await controller->deactivateSupplier(std::move(supplier));
}

} // namespace zavod

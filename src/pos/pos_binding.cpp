/*
 * Opens the till's controller and hands it the dialogs the interface has set. Each dialog sits in
 * a static that its setter replaces and bind reads, so a setter has to run before the bind that is
 * meant to use it. The controller is registered per scope, while the session state is shared by
 * every bind.
 */
#include "pos/pos_binding.h"

#include "cafe/pos_session_state.h"
#include "core/service_registry.h"

#include <memory>
#include <utility>

namespace zavod {

namespace {

// A static inside a function is built on first call, so setters do not depend on initialisation
// order across files. The returned reference is what lets them assign to it.
ShowProductOptions& opener()
{
    static ShowProductOptions show;
    return show;
}

ShowPaymentDialog& paymentOpener()
{
    static ShowPaymentDialog show;
    return show;
}

AskOpenShift& shiftPrompt()
{
    static AskOpenShift ask;
    return ask;
}

PosController::ShowTableChooser& tableChooserOpener()
{
    static PosController::ShowTableChooser show;
    return show;
}

AskCancelReason& cancelOrderAsker()
{
    static AskCancelReason ask;
    return ask;
}

} // namespace

PosController& PosBinding::bind(const QString& scope)
{
    PosController& controller
        = services().registerScoped(scope, std::make_shared<PosController>(sessionState(), opener()));
    controller.setShowPaymentDialog(paymentOpener());
    controller.setAskOpenShift(shiftPrompt());
    controller.setShowTableChooser(tableChooserOpener());
    controller.setAskCancelOrderReason(cancelOrderAsker());
    // Runs last, so the dialogs are already in place when the controller starts.
    controller.onInit();
    return controller;
}

PosSessionState& PosBinding::sessionState()
{
    // Looking it up first makes a later bind reuse the registered state instead of starting an
    // empty one.
    if (PosSessionState* state = services().find<PosSessionState>()) {
        return *state;
    }
    return services().registerPermanent(std::make_shared<PosSessionState>());
}

void PosBinding::setProductOptionsOpener(ShowProductOptions show)
{
    opener() = std::move(show);
}

void PosBinding::setPaymentDialogOpener(ShowPaymentDialog show)
{
    paymentOpener() = std::move(show);
}

void PosBinding::setOpenShiftPrompt(AskOpenShift prompt)
{
    shiftPrompt() = std::move(prompt);
}

void PosBinding::setTableChooserOpener(PosController::ShowTableChooser opener)
{
    tableChooserOpener() = std::move(opener);
}

void PosBinding::setCancelOrderAsker(AskCancelReason ask)
{
    cancelOrderAsker() = std::move(ask);
}

} // namespace zavod

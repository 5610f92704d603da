/*
 * Registers a new purchases controller under the given scope and only then opens it, so its first
 * load starts on a registered object.
 */
#include "purchases/purchases_binding.h"

#include "core/service_registry.h"
#include "purchases/purchases_controller.h"

#include <memory>

namespace zavod {

PurchasesController& PurchasesBinding::bind(const QString& scope)
{
    PurchasesController& controller
        = services().registerScoped(scope, std::make_shared<PurchasesController>());
    controller.open();
    return controller;
}

} // namespace zavod

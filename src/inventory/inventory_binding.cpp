/*
 * Creates the inventory controller, registers it under the given scope and only then opens it, so
 * its loading starts on a registered instance.
 */
#include "inventory/inventory_binding.h"

#include "core/service_registry.h"
#include "inventory/inventory_controller.h"

#include <memory>

namespace zavod {

InventoryController& InventoryBinding::bind(const QString& scope, const QVariantMap& arguments)
{
    InventoryController& controller
        = services().registerScoped(scope, std::make_shared<InventoryController>());
    controller.open(arguments);
    return controller;
}

} // namespace zavod

#include "inventory/inventory_binding.h"

#include "core/service_registry.h"
#include "inventory/inventory_controller.h"

#include <memory>

namespace zavod {

InventoryController& InventoryBinding::bind(const QString& scope)
{
    InventoryController& controller
        = services().registerScoped(scope, std::make_shared<InventoryController>());
    controller.open();
    return controller;
}

} // namespace zavod

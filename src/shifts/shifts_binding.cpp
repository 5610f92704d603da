/*
 * Registers the new controller before opening it, so the registry already holds it when its first
 * loads start.
 */
#include "shifts/shifts_binding.h"

#include "core/service_registry.h"
#include "shifts/shifts_controller.h"

#include <memory>

namespace zavod {

ShiftsController& ShiftsBinding::bind(const QString& scope)
{
    ShiftsController& controller = services().registerScoped(scope, std::make_shared<ShiftsController>());
    controller.open();
    return controller;
}

} // namespace zavod

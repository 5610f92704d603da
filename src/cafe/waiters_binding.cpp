/*
 * Registers a new controller before opening it, and returns a reference to the object the registry
 * scope holds.
 */
#include "cafe/waiters_binding.h"

#include "cafe/waiters_controller.h"
#include "core/service_registry.h"

#include <memory>

namespace zavod {

WaitersController& WaitersBinding::bind(const QString& scope)
{
    WaitersController& controller = services().registerScoped(scope, std::make_shared<WaitersController>());
    controller.open();
    return controller;
}

} // namespace zavod

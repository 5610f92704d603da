/*
 * Creates a new controller on each call and registers it under the scope before opening it.
 */
#include "cafe/tables_binding.h"

#include "cafe/tables_controller.h"
#include "core/service_registry.h"

#include <memory>

namespace zavod {

TablesController& TablesBinding::bind(const QString& scope)
{
    TablesController& controller = services().registerScoped(scope, std::make_shared<TablesController>());
    controller.open();
    return controller;
}

} // namespace zavod

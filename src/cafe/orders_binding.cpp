/*
 * Registers the fresh controller before opening it, so the registry already holds it when its
 * first load starts.
 */
#include "cafe/orders_binding.h"

#include "cafe/orders_board_controller.h"
#include "core/service_registry.h"

#include <memory>

namespace zavod {

OrdersBoardController& OrdersBinding::bind(const QString& scope)
{
    OrdersBoardController& controller
        = services().registerScoped(scope, std::make_shared<OrdersBoardController>());
    controller.open();
    return controller;
}

} // namespace zavod

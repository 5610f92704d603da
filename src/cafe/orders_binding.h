#pragma once

#include <QString>

namespace zavod {

class OrdersBoardController;

// Opens the orders board's controller for a route: made fresh, registered under the route's
// registry scope (whose removal closes it) and opened. UI thread only.
class OrdersBinding {
public:
    static OrdersBoardController& bind(const QString& scope);
};

} // namespace zavod

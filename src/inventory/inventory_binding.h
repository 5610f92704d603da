#pragma once

#include <QString>

namespace zavod {

class InventoryController;

// Opens the inventory screen's controller for a route: made with fresh repositories, registered
// under the route's registry scope (whose removal closes it) and opened. UI thread only.
class InventoryBinding {
public:
    static InventoryController& bind(const QString& scope);
};

} // namespace zavod

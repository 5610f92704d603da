#pragma once

#include <QString>
#include <QVariantMap>

namespace zavod {

class InventoryController;

// Opens the inventory screen's controller for a route: made with fresh repositories, registered
// under the route's registry scope (whose removal closes it) and opened with the route's
// arguments. UI thread only.
class InventoryBinding {
public:
    static InventoryController& bind(const QString& scope, const QVariantMap& arguments = {});
};

} // namespace zavod

#pragma once

#include <QString>

namespace zavod {

class PurchasesController;

// Opens the purchases screen's controller for a route: made with fresh repositories, registered
// under the route's registry scope (whose removal closes it) and opened. UI thread only.
class PurchasesBinding {
public:
    static PurchasesController& bind(const QString& scope);
};

} // namespace zavod

#pragma once

#include <QString>

namespace zavod {

class ShiftsController;

// Opens the shifts screen's controller for a route: made with fresh repositories, registered
// under the route's registry scope (whose removal closes it) and opened. UI thread only.
class ShiftsBinding {
public:
    static ShiftsController& bind(const QString& scope);
};

} // namespace zavod

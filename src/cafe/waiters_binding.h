#pragma once

#include <QString>

namespace zavod {

class WaitersController;

// Opens the waiters screen's controller for a route: made fresh, registered under the route's
// registry scope (whose removal closes it) and opened. UI thread only.
class WaitersBinding {
public:
    static WaitersController& bind(const QString& scope);
};

} // namespace zavod

#pragma once

#include <QString>

namespace zavod {

class TablesController;

// Opens the tables screen's controller for a route: made fresh, registered under the route's
// registry scope (whose removal closes it) and opened. UI thread only.
class TablesBinding {
public:
    static TablesController& bind(const QString& scope);
};

} // namespace zavod

#pragma once

#include "core/router.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace zavod {

// Builds the view of an open route. The controller, when the route has one, is already
// registered under the entry's scope.
using ScreenBuilder = std::function<QWidget*(const RouteEntry& entry)>;

struct AppRoute {
    RouteDefinition definition;
    ScreenBuilder build;
};

// The program's screens, in order. The only place where paths are defined.
QList<AppRoute> appRoutes();

// The guard of every route but "/login": nobody signed in sends the navigation to "/login".
std::optional<QString> authMiddleware(const QString& path);

} // namespace zavod

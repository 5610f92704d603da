/*
 * Keeps the navigation stack and ties each entry to a scope in the service registry. The public
 * ways to open a route all end in one routine, which asks the middleware, drops the entries that
 * leave, pushes the new one, runs its binding and then emits the signal. Going back drops the top
 * entry and announces the one beneath it.
 */
#include "core/router.h"

#include "core/service_registry.h"

#include <QDebug>

namespace zavod {

using namespace Qt::StringLiterals;

Router::Router(QList<RouteDefinition> routes, QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
{
}

Router::~Router()
{
    for (const RouteEntry& entry : std::as_const(m_stack)) {
        services().removeScope(entry.scope);
    }
}

// The pointer leads into the router's own route list, so it must not outlive the router.
const RouteDefinition* Router::definition(const QString& path) const
{
    for (const RouteDefinition& route : m_routes) {
        if (route.path == path) {
            return &route;
        }
    }
    return nullptr;
}

std::optional<RouteEntry> Router::current() const
{
    if (m_stack.isEmpty()) {
        return std::nullopt;
    }
    return m_stack.last();
}

QString Router::currentPath() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().path;
}

void Router::go(const QString& path, const QVariantMap& arguments)
{
    navigate(path, arguments, Mode::push);
}

void Router::replace(const QString& path, const QVariantMap& arguments)
{
    navigate(path, arguments, Mode::replaceTop);
}

void Router::clearAndGo(const QString& path, const QVariantMap& arguments)
{
    navigate(path, arguments, Mode::clear);
}

void Router::back()
{
    if (m_stack.size() < 2) {
        return;
    }
    // The entry is off the stack before its scope is removed, so a controller that asks for the
    // current route while closing sees the one beneath.
    dropEntry(m_stack.takeLast());
    Q_EMIT currentChanged(m_stack.last());
}

void Router::dropEntry(const RouteEntry& entry)
{
    services().removeScope(entry.scope);
}

void Router::navigate(const QString& requested, const QVariantMap& arguments, Mode mode)
{
    QString path = requested;
    const RouteDefinition* route = definition(path);
    // An unknown path never reaches the middleware. A redirect target is looked up but not
    // submitted again, so a redirect to a guarded route cannot loop.
    if (route && route->guarded && m_middleware) {
        if (const std::optional<QString> redirect = m_middleware(path)) {
            path = *redirect;
            route = definition(path);
        }
    }
    // Checked before anything is dropped, so a wrong path leaves the stack as it was.
    if (!route) {
        qWarning().noquote() << u"Router: no route "_s + path;
        return;
    }

    // The leaving routes are closed before the new controller is bound, so a route that replaces
    // itself gets a fresh controller instead of a clash with the old one.
    if (mode == Mode::replaceTop && !m_stack.isEmpty()) {
        dropEntry(m_stack.takeLast());
    } else if (mode == Mode::clear) {
        while (!m_stack.isEmpty()) {
            dropEntry(m_stack.takeLast());
        }
    }

    RouteEntry entry;
    entry.path = path;
    entry.arguments = arguments;
    // The counter keeps scopes distinct when one path is opened twice, as in "route:1:a" and
    // "route:2:a"; the registry rejects a second controller of the same type under one scope.
    entry.scope = u"route:"_s + QString::number(m_nextScope++) + u':' + path;
    entry.transitionMs = route->transitionMs;
    // The binding runs with the new entry already current, so that it can read its arguments.
    m_stack.append(entry);
    if (route->bind) {
        try {
            route->bind(entry.scope);
        } catch (...) {
            m_stack.removeLast();
            throw;
        }
    }
    Q_EMIT currentChanged(entry);
}

} // namespace zavod

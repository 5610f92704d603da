#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zavod {

// One screen of the route table, as far as navigation is concerned: its path, whether it needs
// a signed-in user, its transition, and the binding that registers its controller (under the
// scope it is given) when the route opens. The binding runs with the route's entry already
// current (`Router::current`), so it may read the entry's arguments.
struct RouteDefinition {
    QString path;
    bool guarded = true;
    int transitionMs = 0; // 0: the new screen replaces the old at once
    std::function<void(const QString& scope)> bind;
};

// A route on the navigation stack.
struct RouteEntry {
    QString path;
    QVariantMap arguments;
    QString scope; // the registry scope of its controller
    int transitionMs = 0;
};

// The navigation stack over the route table. Opening a route runs its binding under a scope of
// its own; a route that leaves the stack has its scope removed from the service registry, which
// closes and destroys its controller, so opening it again gives a fresh one. UI thread only.
class Router : public QObject {
    Q_OBJECT
public:
    // Answers the path to go to instead, or nothing to let the navigation through.
    using Middleware = std::function<std::optional<QString>(const QString& path)>;

    explicit Router(QList<RouteDefinition> routes, QObject* parent = nullptr);
    ~Router() override;

    void setMiddleware(Middleware middleware) { m_middleware = std::move(middleware); }

    // Pushes `path`.
    void go(const QString& path, const QVariantMap& arguments = {});
    // Replaces the current route with `path`.
    void replace(const QString& path, const QVariantMap& arguments = {});
    // Empties the stack and opens `path`.
    void clearAndGo(const QString& path, const QVariantMap& arguments = {});
    // Pops the current route; the last one stays.
    void back();

    const QList<RouteEntry>& stack() const { return m_stack; }
    std::optional<RouteEntry> current() const;
    QString currentPath() const;
    const RouteDefinition* definition(const QString& path) const;

Q_SIGNALS:
    // The top of the stack changed.
    void currentChanged(const zavod::RouteEntry& entry);

private:
    enum class Mode { push, replaceTop, clear };
    void navigate(const QString& path, const QVariantMap& arguments, Mode mode);
    void dropEntry(const RouteEntry& entry);

    QList<RouteDefinition> m_routes;
    QList<RouteEntry> m_stack;
    Middleware m_middleware;
    quint64 m_nextScope = 1;
};

} // namespace zavod

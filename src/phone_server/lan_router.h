#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class LanHttpRequest;

// One phone API request on its way through a handler: the HTTP request, the path parameters,
// the reply language and the body once read.
struct LanApiRequest {
    std::shared_ptr<LanHttpRequest> http;
    QHash<QString, QString> params;
    // "en" or "ar": every text the handler puts into its reply is in this language.
    QString language = QStringLiteral("en");
    std::optional<nlohmann::ordered_json> body;
};

using LanHandler = std::function<QCoro::Task<>(std::shared_ptr<LanApiRequest>)>;

// A method, a path pattern whose ":name" segments capture, and the handler; a route whose
// handler is not built yet matches nothing.
struct LanRoute {
    LanRoute(QString method, const QString& pattern, LanHandler handler = {});

    // The parameters when `segments` (undecoded, none empty) fit the pattern: literal segments
    // compared undecoded and exactly, captures percent-decoded and valid UTF-8.
    std::optional<QHash<QString, QString>> matchPath(const QList<QByteArray>& segments) const;

    QString method;
    QList<QString> segments;
    LanHandler handler;
};

// The routes in order: the first whose pattern and method match wins.
class LanRouter {
public:
    struct Match {
        const LanRoute* route = nullptr;
        QHash<QString, QString> params;
        // Some route has the path with another method.
        bool otherMethod = false;
    };

    void add(LanRoute route) { m_routes.append(std::move(route)); }
    QList<LanRoute>& routes() { return m_routes; }
    const QList<LanRoute>& routes() const { return m_routes; }
    bool isEmpty() const { return m_routes.isEmpty(); }

    Match match(const QString& method, const QList<QByteArray>& segments) const;

    using Runner = std::function<QCoro::Task<>(std::shared_ptr<LanApiRequest>, LanHandler)>;
    // Runs the matching route through `run`; answers 405 when only other methods have the path.
    // False when nothing took the request.
    QCoro::Task<bool> dispatch(std::shared_ptr<LanHttpRequest> request, Runner run) const;

private:
    QList<LanRoute> m_routes;
};

} // namespace zavod

#include "app/app_routes.h"

#include "app/placeholder_page.h"
#include "core/translations.h"
#include "core/ui/main_layout.h"
#include "users/session_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLoginTransitionMs = 300;

AppRoute placeholder(const QString& path, const QString& titleKey)
{
    return AppRoute{RouteDefinition{path, true, 0, {}}, [path, titleKey](const RouteEntry&) -> QWidget* {
                        return new MainLayout(trKey(titleKey), new PlaceholderPage(titleKey, path));
                    }};
}

} // namespace

std::optional<QString> authMiddleware(const QString&)
{
    const SessionService* session = findSessionService();
    if (session && session->isSignedIn()) {
        return std::nullopt;
    }
    return u"/login"_s;
}

QList<AppRoute> appRoutes()
{
    AppRoute login{RouteDefinition{u"/login"_s, false, kLoginTransitionMs, {}},
        [](const RouteEntry&) -> QWidget* { return new PlaceholderPage(u"auth.signIn"_s, u"/login"_s); }};
    return {
        login,
        placeholder(u"/dashboard"_s, u"core.nav.dashboard"_s),
        placeholder(u"/pos"_s, u"core.nav.pos"_s),
        placeholder(u"/products"_s, u"core.nav.products"_s),
        placeholder(u"/inventory"_s, u"core.nav.inventory"_s),
        placeholder(u"/customers"_s, u"core.nav.customers"_s),
        placeholder(u"/suppliers"_s, u"core.nav.suppliers"_s),
        placeholder(u"/purchases"_s, u"core.nav.purchases"_s),
        placeholder(u"/sales-history"_s, u"core.nav.salesHistory"_s),
        placeholder(u"/expenses"_s, u"core.nav.expenses"_s),
        placeholder(u"/shifts"_s, u"core.nav.shifts"_s),
        placeholder(u"/reports"_s, u"core.nav.reports"_s),
        placeholder(u"/audit-logs"_s, u"core.nav.auditLogs"_s),
        placeholder(u"/backup"_s, u"core.nav.backup"_s),
        placeholder(u"/settings"_s, u"core.nav.settings"_s),
        placeholder(u"/users"_s, u"core.nav.users"_s),
        placeholder(u"/tables"_s, u"core.nav.tables"_s),
        placeholder(u"/orders"_s, u"core.nav.orders"_s),
        placeholder(u"/waiters"_s, u"core.nav.waiters"_s),
    };
}

} // namespace zavod

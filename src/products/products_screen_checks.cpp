/*
 * Guards product changes by permission and asks before a deactivation. The two guards test the
 * same permission: one answers with a bool and a notice, for use on the screen, the other throws,
 * for use inside a write. Both confirmations end in the same dialog call; the one that takes a
 * kind only builds the texts first.
 */
#include "products/products_screen_checks.h"

#include "core/dialog_service.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/session_service.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

bool ensureCanManageProducts()
{
    const SessionService* session = findSessionService();
    // A session service that cannot be found counts as no permission: the notice appears and the
    // caller gets false.
    if (session && session->hasPermission(Permission::manageProducts)) {
        return true;
    }
    notifyError(trKey(u"products.permissionTitle"_s), trKey(u"products.permissionMessage"_s));
    return false;
}

void requireProductsManager()
{
    sessionService().requirePermission(Permission::manageProducts);
}

QString trWithName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

QCoro::Task<bool> confirmProductsDeactivation(QString kind, QString name)
{
    co_return co_await confirmProductsDanger(trKey(u"products.confirm.deactivate%1Title"_s.arg(kind)),
        trWithName(u"products.confirm.deactivate%1Message"_s.arg(kind), name));
}

// The texts come by value, so the coroutine owns them and can move them into the request.
QCoro::Task<bool> confirmProductsDanger(QString title, QString message)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "Products screen: no dialog service to confirm a deactivation; nothing changed";
        co_return false;
    }
    co_return co_await dialogs->confirm(ConfirmRequest{std::move(title), std::move(message),
        trKey(u"products.confirm.deactivateConfirm"_s), std::nullopt, true});
}

} // namespace zavod

#include "users/controller_session.h"

#include "users/session_service.h"

#include <QPointer>

namespace zavod {

// The bindings read the session's own observable user, so they are evaluated again whenever it
// changes. They hold the service weakly: it may go before a controller at shutdown.

void bindSignedInUser(QProperty<std::optional<User>>& user)
{
    QPointer<SessionService> session = findSessionService();
    user.setBinding([session] { return session ? session->currentUser() : std::nullopt; });
}

void bindPermission(QProperty<bool>& allowed, Permission permission)
{
    QPointer<SessionService> session = findSessionService();
    allowed.setBinding([session, permission] { return session && session->hasPermission(permission); });
}

} // namespace zavod

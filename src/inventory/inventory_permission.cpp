/*
 * Asks the current session for the manage-inventory permission; when no session service is found,
 * the user is refused with the same error as one without the permission.
 */
#include "inventory/inventory_permission.h"

#include "core/notify.h"
#include "core/translations.h"
#include "users/session_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

bool ensureCanManageInventory()
{
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageInventory)) {
        return true;
    }
    notifyError(trKey(u"inventory.notify.permission"_s), trKey(u"inventory.msg.noManagePermission"_s));
    return false;
}

} // namespace zavod

/*
 * Holds the checks and messages that account code shares: cleaning typed names and PINs, wording
 * name conflicts, announcing a change and testing the right to manage users. Typed values come
 * back in cleaned form, and callers should go on with that result rather than the raw text.
 */
#include "users/user_rules.h"

#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/notify.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "users/session_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString ensureValidUsername(const QString& text)
{
    QString name = normalizeUsername(text);
    if (!isValidUsername(name)) {
        throw ValidationException(usernameRuleMessage(), kUsernameField);
    }
    return name;
}

QString usernameTakenMessage(const QString& username)
{
    return trWithFallback(u"users.usernameTaken"_s,
        u"The username \"@username\" is already taken. Choose another one."_s, {{u"username"_s, username}});
}

QString usernameTakenInactiveMessage(const QString& username)
{
    return trWithFallback(u"users.usernameTakenInactive"_s,
        u"The username \"@username\" belongs to a deactivated account. Reactivate that "
        u"account or choose another username."_s,
        {{u"username"_s, username}});
}

std::optional<QString> pinFromInput(const QString& text)
{
    // Trimming comes before the empty test, so spaces alone count as no PIN, while " ١٢٣٤ " gives
    // "1234".
    const QString pin = normalizeDigits(text.trimmed());
    if (pin.isEmpty()) {
        return std::nullopt;
    }
    return pin;
}

void emitUsersChanged(const QString& action, const QString& userId)
{
    emitDataChange(DataDomain::users, action, userId);
}

bool ensureCanManageUsers()
{
    // A session service that is not registered counts as no permission and leads to the same
    // notification.
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageUsers)) {
        return true;
    }
    notifyError(trOr(u"users.permissionTitle"_s, u"Permission"_s),
        trOr(u"users.cannotManage"_s, u"You cannot manage users"_s));
    return false;
}

} // namespace zavod

/*
 * Pairs known refusals of the phone API with their status, code and translated message; the code
 * is the same in every language, while the message follows the language passed in.
 */
#include "phone_server/lan_http_exception.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

// `m_what` is set last because `text()` reads the three members before it; keeping the bytes lets
// `what()` return a pointer that lives as long as the exception.
LanHttpException::LanHttpException(int status, QString code, QString message)
    : m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_what(text().toUtf8())
{
}

QString LanHttpException::text() const
{
    return u"LanHttpException("_s + QString::number(m_status) + u" "_s + m_code + u": "_s + m_message
        + u")"_s;
}

// With the fallback text, the field `phone` gives: Invalid value for "phone".
LanHttpException LanHttpException::badField(const QString& field, const std::optional<QString>& language)
{
    return {400, u"BAD_REQUEST"_s,
        trWithFallback(
            u"lan.error.badField"_s, u"Invalid value for \"@field\"."_s, {{u"field"_s, field}}, language)};
}

LanHttpException LanHttpException::forbidden(const std::optional<QString>& language)
{
    return {403, u"FORBIDDEN"_s,
        trWithFallback(u"lan.error.forbidden"_s, u"You are not allowed to do this."_s, {}, language)};
}

LanHttpException LanHttpException::notFound(const std::optional<QString>& language)
{
    return {404, u"NOT_FOUND"_s, trWithFallback(u"lan.error.notFound"_s, u"Not found."_s, {}, language)};
}

LanHttpException LanHttpException::tooManyAttempts(const std::optional<QString>& language)
{
    return {429, u"TOO_MANY_ATTEMPTS"_s,
        trWithFallback(
            u"lan.error.tooMany"_s, u"Too many attempts. Wait a minute and try again."_s, {}, language)};
}

// Shares its 403 with `forbidden`, so a client has to tell the two apart by the code.
LanHttpException LanHttpException::accountDisabled(const std::optional<QString>& language)
{
    return {403, u"ACCOUNT_DISABLED"_s,
        trWithFallback(u"lan.error.accountDisabled"_s, u"This waiter account is disabled."_s, {}, language)};
}

} // namespace zavod

/*
 * Builds the exception messages and keeps each one twice, as a QString for display and as UTF-8
 * bytes whose pointer what() can hand out.
 */
#include "core/errors.h"

namespace zavod {

using namespace Qt::StringLiterals;

// The bytes come from the member, since the parameter is already moved from; this needs m_message
// declared before m_utf8.
AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

AppException::AppException(QString message, QString field)
    : m_message(std::move(message))
    , m_field(std::move(field))
    , m_utf8(m_message.toUtf8())
{
}

NotFoundException NotFoundException::inTable(const QString& table, const QString& id)
{
    return NotFoundException(u"Record "_s + id + u" not found in "_s + table);
}

PermissionDeniedException::PermissionDeniedException(const QString& permissionName)
    : AppException(u"You do not have permission to perform this action ("_s + permissionName + u")"_s)
{
}

} // namespace zavod

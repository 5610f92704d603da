#include "relay/turn_credentials.h"

#include <QCryptographicHash>

namespace zavod {

QByteArray longTermKey(const QString& username, const QString& password, QStringView realm)
{
    QString text = username;
    text.append(u':').append(realm).append(u':').append(password);
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
}

} // namespace zavod

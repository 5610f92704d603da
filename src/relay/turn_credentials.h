#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zavod {

// The realm of every message the relay signs or checks.
inline constexpr QStringView kTurnRealm = u"zozidozo";

// The long-term key that signs a user's STUN messages: MD5 of "user name:realm:password" in
// UTF-8, 16 bytes. The relay always uses its own realm; another one serves to check a key made
// for someone else's realm.
QByteArray longTermKey(const QString& username, const QString& password, QStringView realm = kTurnRealm);

} // namespace zavod

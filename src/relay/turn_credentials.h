#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace zavod {

// The realm of every message the relay signs or checks.
inline constexpr QStringView kTurnRealm = u"zozidozo";

// The long-term key that signs a user's STUN messages: MD5 of "user name:realm:password" in
// UTF-8, 16 bytes. The relay always uses its own realm; another one serves to check a key made
// for someone else's realm.
QByteArray longTermKey(const QString& username, const QString& password, QStringView realm = kTurnRealm);

// What a phone presents to the relay: a user name that carries its own expiry and peer id, and
// the password that only the holder of the secret can make for it.
struct TurnCredentials {
    QString username;
    QString credential;

    bool operator==(const TurnCredentials& other) const = default;
};

// The parts of a user name "<expiry unix seconds>:<peer id>".
struct TurnUsername {
    qint64 expiry = 0;
    QString peerId;
};

// Makes the relay's credentials from the till's secret. Nothing is remembered of what it issues:
// the relay checks a credential by signing its user name again.
class TurnCredentialSigner {
public:
    static constexpr qint64 kCredentialLifetimeSeconds = 86'400;

    explicit TurnCredentialSigner(QByteArray secret);

    // 1 to 12 ASCII digits, a colon, at least one more character.
    static const QRegularExpression& usernamePattern();

    // The password of a user name: base64 (with padding) of its HMAC-SHA1 under the secret.
    QString sign(const QString& username) const;
    // Credentials valid for 24 h from now (whole seconds of the current clock) for the peer.
    TurnCredentials issue(const QString& peerId) const;

private:
    QByteArray m_secret;
};

// The expiry and peer id of a user name of the pattern; nothing for any other text.
std::optional<TurnUsername> parseTurnUsername(const QString& username);

// True when the user name has the pattern and its expiry lies after the current whole second.
bool isTurnUsernameLive(const QString& username);

} // namespace zavod

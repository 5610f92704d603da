/*
 * Issues and checks relay credentials that need no storage. The user name carries the expiry and
 * peer id, the password is a keyed hash of that name, and longTermKey() turns both into the key
 * for signed messages. Reading a user name back never touches the secret, so a parsed or live name
 * still needs its signature checked.
 */
#include "relay/turn_credentials.h"

#include "core/clock.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace zavod {

using namespace Qt::StringLiterals;

QByteArray longTermKey(const QString& username, const QString& password, QStringView realm)
{
    QString text = username;
    text.append(u':').append(realm).append(u':').append(password);
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
}

TurnCredentialSigner::TurnCredentialSigner(QByteArray secret)
    : m_secret(std::move(secret))
{
}

const QRegularExpression& TurnCredentialSigner::usernamePattern()
{
    // ASCII digits only: \d would take other scripts' digits, which no expiry is written in.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"([0-9]{1,12}):(.+)"_s),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

QString TurnCredentialSigner::sign(const QString& username) const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(username.toUtf8(), m_secret, QCryptographicHash::Sha1).toBase64());
}

TurnCredentials TurnCredentialSigner::issue(const QString& peerId) const
{
    // With a clock at 1,000 s the expiry is 87,400 and peer "p" gets the user name "87400:p".
    const qint64 expiry = Clock::current().now().toSecsSinceEpoch() + kCredentialLifetimeSeconds;
    TurnCredentials credentials;
    credentials.username = QString::number(expiry) + u':' + peerId;
    // The whole user name is signed, so a changed expiry or peer id needs another password.
    credentials.credential = sign(credentials.username);
    return credentials;
}

std::optional<TurnUsername> parseTurnUsername(const QString& username)
{
    // Digits cannot match a colon, so the first colon splits: "100:a:b" gives 100 and "a:b".
    const QRegularExpressionMatch match = TurnCredentialSigner::usernamePattern().match(username);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Twelve digits stay far inside 64 bits.
    return TurnUsername{match.captured(1).toLongLong(), match.captured(2)};
}

bool isTurnUsernameLive(const QString& username)
{
    const std::optional<TurnUsername> parsed = parseTurnUsername(username);
    return parsed && Clock::current().now().toSecsSinceEpoch() < parsed->expiry;
}

} // namespace zavod

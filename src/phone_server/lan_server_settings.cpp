/*
 * Turns the text values of the settings table into a LanServerSettings. Most missing or unusable
 * values fall back to a default, but a server id, pairing code or relay secret is generated
 * instead and also listed in `generated`. Nothing is saved here: if the caller drops that list,
 * the next read makes different values.
 */
#include "phone_server/lan_server_settings.h"

#include "core/clock.h"
#include "data/business_mode_service.h"

#include <QRandomGenerator>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinPort = 1024;
constexpr int kMaxPort = 65535;
constexpr int kTurnSecretBytes = 32;
constexpr int kMinTurnSecretBytes = 16;

std::optional<QString> valueOf(const QHash<QString, QString>& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool isSixDigits(const QString& text)
{
    if (text.size() != 6) {
        return false;
    }
    for (const QChar c : text) {
        // Compares with ASCII digits because QChar::isDigit would also accept digits of other
        // scripts.
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace

int parseLanPort(const std::optional<QString>& text, int fallback)
{
    if (!text) {
        return fallback;
    }
    bool ok = false;
    const int port = text->trimmed().toInt(&ok);
    // "80" and "70000" are outside the range and "abc" does not parse, so all three give
    // `fallback`; " 8080 " gives 8080.
    return ok && port >= kMinPort && port <= kMaxPort ? port : fallback;
}

QString newPairingCode()
{
    // bounded() excludes its limit, so the sum runs from 100000 to 999999 and never needs a
    // leading zero.
    return QString::number(100000 + QRandomGenerator::system()->bounded(900000));
}

QString newTurnSecret()
{
    QByteArray bytes(kTurnSecretBytes, Qt::Uninitialized);
    // Fills whole 32-bit words, 8 for 32 bytes; a size that is not a multiple of 4 would leave its
    // last bytes uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kTurnSecretBytes / 4);
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> decodeTurnSecret(const QString& text)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error to zero bytes, so it is the length check that rejects
    // it.
    if (!decoded || decoded.decoded.size() < kMinTurnSecretBytes) {
        return std::nullopt;
    }
    return decoded.decoded;
}

LanSettingsRead readLanServerSettings(const QHash<QString, QString>& values, bool readTurnSecret)
{
    LanSettingsRead read;
    LanServerSettings& s = read.settings;
    // Only the exact text "0" disables the server; a missing key compares unequal and leaves it
    // enabled.
    s.enabled = valueOf(values, u"lan_server_enabled"_s) != u"0"_s;
    s.port = parseLanPort(valueOf(values, u"lan_server_port"_s), LanServerSettings::kDefaultPort);
    const QString storeName = valueOf(values, u"store_name"_s).value_or(QString()).trimmed();
    s.serverName = storeName.isEmpty() ? u"ZAVOD POS"_s : storeName;
    s.businessMode = parseBusinessMode(valueOf(values, u"business_mode"_s));
    s.language = valueOf(values, u"locale"_s) == u"ar"_s ? u"ar"_s : u"en"_s;

    s.serverId = valueOf(values, u"lan_server_id"_s).value_or(QString()).trimmed();
    if (s.serverId.isEmpty()) {
        s.serverId = newId();
        read.generated.append({u"lan_server_id"_s, s.serverId});
    }
    s.pairingCode = valueOf(values, u"lan_pairing_code"_s).value_or(QString()).trimmed();
    if (!isSixDigits(s.pairingCode)) {
        s.pairingCode = newPairingCode();
        read.generated.append({u"lan_pairing_code"_s, s.pairingCode});
    }
    s.turnPort = parseLanPort(valueOf(values, u"turn_port"_s), LanServerSettings::kDefaultTurnPort);
    if (readTurnSecret) {
        const std::optional<QByteArray> secret
            = decodeTurnSecret(valueOf(values, u"turn_secret"_s).value_or(QString()));
        if (secret) {
            s.turnSecret = *secret;
        } else {
            const QString fresh = newTurnSecret();
            // Decoding the new text gives the same bytes that a later read of the saved value will
            // give.
            s.turnSecret = *decodeTurnSecret(fresh);
            read.generated.append({u"turn_secret"_s, fresh});
        }
    }
    return read;
}

} // namespace zavod

/*
 * Maps a phone session to and from its table row, and makes the values that go into one. A token
 * is drawn from the system random source and hashed; the digest is what a row stores and what a
 * lookup compares, so the same token must always hash to the same text. Device texts are
 * normalised here before they are stored.
 */
#include "cafe/lan_session.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"lan_sessions"_s;

constexpr int kTokenBytes = 32;

QVariant timeValue(const std::optional<QDateTime>& time)
{
    // An invalid QVariant binds as SQL NULL, so an unset time stays distinct from any real one.
    return time ? QVariant(dateParam(*time)) : QVariant();
}

} // namespace

// Looks each name up once, so that reading many rows of the same result works by index. The
// indexes fit only rows with the same column layout as `shape`.
LanSession::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , tokenHash(shape.column(u"token_hash"))
    , kind(shape.column(u"kind"))
    , waiterId(shape.column(u"waiter_id"))
    , deviceId(shape.column(u"device_id"))
    , deviceName(shape.column(u"device_name"))
    , lastSeenAt(shape.column(u"last_seen_at"))
    , revokedAt(shape.column(u"revoked_at"))
    , createdAt(shape.column(u"created_at"))
{
}

QVariantMap LanSession::toRow() const
{
    return {
        {u"id"_s, id},
        {u"token_hash"_s, tokenHash},
        {u"kind"_s, kind},
        {u"waiter_id"_s, optionalValue(waiterId)},
        {u"device_id"_s, optionalValue(deviceId)},
        {u"device_name"_s, optionalValue(deviceName)},
        {u"last_seen_at"_s, timeValue(lastSeenAt)},
        {u"revoked_at"_s, timeValue(revokedAt)},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

LanSession LanSession::fromRow(const Row& row, const Columns& columns)
{
    LanSession session;
    session.id = requiredText(row, columns.id, kTable);
    session.tokenHash = requiredText(row, columns.tokenHash, kTable);
    session.kind = requiredText(row, columns.kind, kTable);
    session.waiterId = row.optionalText(columns.waiterId);
    session.deviceId = row.optionalText(columns.deviceId);
    session.deviceName = row.optionalText(columns.deviceName);
    session.lastSeenAt = optionalTime(row, columns.lastSeenAt, kTable);
    session.revokedAt = optionalTime(row, columns.revokedAt, kTable);
    session.createdAt = requiredTime(row, columns.createdAt, kTable);
    return session;
}

QString newSessionToken()
{
    // 32 bytes are eight quint32 values. kTokenBytes must stay a multiple of 4: with 33 the array
    // would still hold 32 bytes and the copy below would read past it.
    std::array<quint32, kTokenBytes / sizeof(quint32)> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QByteArray bytes(reinterpret_cast<const char*>(random.data()), kTokenBytes);
    // 32 bytes encode to 44 characters, the last being "=" padding; dropping it leaves 43.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString hashSessionToken(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> deviceText(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The limit counts code points, not QString's UTF-16 units: 80 emoji outside the basic plane
    // have a size() of 160 and are still kept whole, and a cut can't split a surrogate pair.
    const QList<uint> codePoints = trimmed.toUcs4();
    if (codePoints.size() <= kMaxDeviceTextLength) {
        return trimmed;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), kMaxDeviceTextLength);
}

} // namespace zavod

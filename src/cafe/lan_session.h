#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One phone session (a lan_sessions row). The token itself is never kept: only its digest.
// Times are UTC.
struct LanSession {
    static constexpr QLatin1String kWaiter{"waiter"};
    static constexpr QLatin1String kCaller{"caller"};

    QString id;
    QString tokenHash;
    QString kind = QString(kWaiter); // "waiter" or "caller"
    std::optional<QString> waiterId; // waiter sessions only
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> revokedAt;
    QDateTime createdAt;

    bool operator==(const LanSession&) const = default;

    bool isWaiter() const { return kind == kWaiter; }
    bool isCaller() const { return kind == kCaller; }
    bool isActive() const { return !revokedAt; }

    struct Columns {
        explicit Columns(const Row& shape);
        int id, tokenHash, kind, waiterId, deviceId, deviceName, lastSeenAt, revokedAt, createdAt;
    };

    // The nine columns.
    QVariantMap toRow() const;
    // std::invalid_argument for a NULL id, digest, kind or creation time, or an unreadable time.
    static LanSession fromRow(const Row& row, const Columns& columns);
};

// 32 bytes of the system's secure random source in URL-safe base64 without "=" (43 characters).
QString newSessionToken();
// The lower-case hexadecimal SHA-256 of the token's UTF-8 bytes (64 characters).
QString hashSessionToken(const QString& token);

// The longest device id or device name kept, in characters.
constexpr qsizetype kMaxDeviceTextLength = 80;
// A device id or name as kept: trimmed, nothing when empty, cut to its first
// kMaxDeviceTextLength code points (never inside a character).
std::optional<QString> deviceText(const std::optional<QString>& text);

} // namespace zavod

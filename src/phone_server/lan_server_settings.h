#pragma once

#include "data/settings_repository.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace zavod {

// The phone server's settings as read from the app_settings table.
struct LanServerSettings {
    static constexpr int kDefaultPort = 8787;
    static constexpr int kDefaultTurnPort = 3478;

    bool enabled = true;
    int port = kDefaultPort;
    QString serverName = QStringLiteral("ZAVOD POS");
    QString businessMode = QStringLiteral("cafe");
    QString language = QStringLiteral("en");
    QString serverId;
    QString pairingCode;
    int turnPort = kDefaultTurnPort;
    // The decoded relay secret; empty when it was not read.
    QByteArray turnSecret;
};

// What one read of the table gives: the settings, and the generated values that must be saved
// because the table had none usable.
struct LanSettingsRead {
    LanServerSettings settings;
    SettingValues generated;
};

// Applies the rules of every key to `values` (the whole table). The relay secret is read, and
// made when unusable, only when `readTurnSecret` holds.
LanSettingsRead readLanServerSettings(const QHash<QString, QString>& values, bool readTurnSecret);

// An integer 1024..65535, else `fallback`.
int parseLanPort(const std::optional<QString>& text, int fallback);
// Six decimal digits, 100000..999999, from the secure random source.
QString newPairingCode();
// The standard base64 text of 32 secure random bytes (44 characters).
QString newTurnSecret();
// The trimmed text decoded as base64; nothing when it is not base64 or gives fewer than 16 bytes.
std::optional<QByteArray> decodeTurnSecret(const QString& text);

} // namespace zavod

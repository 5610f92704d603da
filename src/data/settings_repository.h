#pragma once

#include "data/base_repository.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zavod {

// Keys and values in the order they are written.
using SettingValues = QList<std::pair<QString, QString>>;

// The app_settings table: one text value per key. Holds no state; every user makes its own.
// Writes that run by themselves are audited ("settings.update") and announced on the bus.
class SettingsRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Cores.
    static std::optional<QString> get(Connection& c, const QString& key);
    static QHash<QString, QString> getAll(Connection& c);
    // Inside a caller's transaction: rows only, stamped with `now`. Settings rows do not record
    // who wrote them; the actor is there for the shape every write core shares.
    static void set(
        Connection& tx, const QString& key, const QString& value, const Actor& actor, QString now);
    static void setMany(Connection& tx, const SettingValues& values, const Actor& actor, QString now);

    QCoro::Task<std::optional<QString>> get(QString key) const;
    QCoro::Task<QString> getOr(QString key, QString fallback) const;
    QCoro::Task<QHash<QString, QString>> getAll() const;
    // Writes the row, then the audit entry, then the settings event with the key as its id.
    QCoro::Task<> set(QString key, QString value) const;
    // One transaction, one audit entry "Settings updated: a, b, c", one event; nothing for an empty list.
    QCoro::Task<> setMany(SettingValues values) const;

    // Stored booleans: "1" or "true" in any letter case.
    static bool isTrue(const std::optional<QString>& value);
};

// Copies the three currency settings into the process-wide money format; invalid or missing
// values leave their part unchanged.
QCoro::Task<> loadMoneySettings(DatabaseService& db = DatabaseService::instance());

} // namespace zavod

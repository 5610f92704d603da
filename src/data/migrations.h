#pragma once

#include <QString>

#include <map>

namespace zavod {

class Connection;

// The steps that bring a file of an older schema version up to the current one. Every step runs
// inside the open's exclusive transaction and is safe on a file that already has some or all of
// its changes: columns and objects are added only when missing, settings are inserted without
// overwriting, and data moves touch only rows that still need them. A failing statement throws and
// the whole upgrade is rolled back by the caller.
class SchemaMigrations {
public:
    using Step = void (*)(Connection&);

    // Version -> the step that reaches it from the version before.
    static const std::map<int, Step>& steps();
    // Runs the step of every version from `fromVersion` + 1 to `toVersion`, in order, passing over
    // versions without a step.
    static void upgrade(Connection& db, int fromVersion, int toVersion);

    static bool hasColumn(Connection& db, const QString& table, const QString& column);
    // Appends the column (at the end of the table) unless the table already has it. `table`,
    // `column` and `declaration` are code constants.
    static void addColumnIfMissing(
        Connection& db, const QString& table, const QString& column, const QString& declaration);

    // Expiry dates on products and Arabic names for the standard expense categories.
    static void migrateToV3(Connection& db);
    // No supplier balance below zero, and no more unpaid purchases than the balance owed.
    static void migrateToV4(Connection& db);
    // Variants and add-ons, and stock-count lines per variant.
    static void migrateToV5(Connection& db);
    // Café tables, waiters, orders, calls and phone sessions; phone keys for customers.
    static void migrateToV6(Connection& db);
    // PINs for waiters.
    static void migrateToV7(Connection& db);
};

} // namespace zavod

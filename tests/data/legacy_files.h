#pragma once

#include <QString>

namespace zavod {
class Connection;
}

namespace zavod::test {

enum class WaiterPins { present, absent };

// Builds, on an empty database, the schema that earlier program versions left at `version`
// (1 to 6) and records that version; no rows. Version 6 files exist with and without
// waiters.pin_hash.
void buildLegacySchema(Connection& db, int version, WaiterPins pins = WaiterPins::present);

// Builds a file at `path` the same way.
void buildLegacyFile(const QString& path, int version, WaiterPins pins = WaiterPins::present);

} // namespace zavod::test

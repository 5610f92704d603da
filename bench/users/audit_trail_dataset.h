#pragma once

// The generated audit trail of the benchmarks: 1,000,000 entries, the same for every run (fixed
// seed), shared by the audit screen's benchmark and the backup's.
struct sqlite3;

namespace zavod::bench {

inline constexpr int kAuditTrailEntries = 1'000'000;

// One kind of entry: its entity (none for rows without one), its share of the trail and how many
// entity ids it spreads over.
struct AuditTrailKind {
    const char* entity;
    int weight;
    int ids;
};
// Roughly a shop's trail: mostly sales and stock, a few settings and backups, some rows with no
// entity at all.
inline constexpr AuditTrailKind kAuditTrailKinds[] = {
    {"sale", 40, 200'000},
    {"stock", 20, 5'000},
    {"product", 15, 5'000},
    {"user", 10, 20},
    {"customer", 6, 3'000},
    {"setting", 3, 60},
    {"backup", 1, 500},
    {nullptr, 5, 0},
};

// Writes the trail into audit_logs of the open database `db` (its schema already made) in one
// transaction, straight through the C API: a million rows through the data layer would only make
// the run longer. The times grow with the row number, a few seconds apart, like a real trail.
// Throws std::runtime_error on a failed step.
void generateAuditTrail(sqlite3* db);

} // namespace zavod::bench

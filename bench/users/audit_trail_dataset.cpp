/*
 * Fills audit_logs from one seeded generator, through a single insert that is bound, stepped and
 * reset for each row inside one transaction. The order of the draws is part of the data: adding,
 * dropping or moving a random() call changes the rows after it. The kind picked by weight decides
 * a row's action, its entity id and whether both entity columns are NULL.
 */
#include "audit_trail_dataset.h"

#include "core/clock.h"

#include <QDateTime>

#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>

namespace zavod::bench {

namespace {

constexpr unsigned kSeed = 20261216;

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

} // namespace

void generateAuditTrail(sqlite3* db)
{
    std::mt19937 random(kSeed);
    int totalWeight = 0;
    for (const AuditTrailKind& kind : kAuditTrailKinds) {
        totalWeight += kind.weight;
    }
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(
        sqlite3_prepare_v2(db,
            "INSERT INTO audit_logs (id, user_id, username, action, entity, entity_id, details, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr),
        db);
    QDateTime time(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kAuditTrailEntries; ++i) {
        // The weights add up to 100. A pick of 65 loses 40 for sale and 20 for stock, and the 5
        // left is below 15, so the row is a product. A pick starts below the sum, so the loop ends
        // inside the table.
        int pick = static_cast<int>(random() % totalWeight);
        const AuditTrailKind* kind = kAuditTrailKinds;
        while (pick >= kind->weight) {
            pick -= kind->weight;
            ++kind;
        }
        // Steps run from 0 to 59,999 ms: times never go back, but neighbours may share one.
        time = time.addMSecs(static_cast<qint64>(random() % 60'000));
        const std::string id = "a-" + std::to_string(i);
        const std::string user = "u-" + std::to_string(random() % 12);
        const std::string action = kind->entity ? std::string(kind->entity) + ".update" : "app.start";
        // The kind without an entity has ids 0, so this test also avoids a modulo by zero.
        const std::string entityId = kind->entity ? std::to_string(random() % kind->ids) : "";
        const std::string details = "Entry " + std::to_string(i) + " recorded for the bench";
        const QByteArray created = dateParam(time).toUtf8();
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, action.c_str(), -1, SQLITE_TRANSIENT);
        if (kind->entity) {
            sqlite3_bind_text(insert, 5, kind->entity, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, entityId.c_str(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 5);
            sqlite3_bind_null(insert, 6);
        }
        sqlite3_bind_text(insert, 7, details.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 8, created.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

} // namespace zavod::bench

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace zavod {

class Connection;

namespace bench {

struct CafeDatasetSize {
    int tables = 500;
    int areas = 6;
    int waiters = 40;
    int openOrders = 2'000;
    int openDineIn = 400; // of the open orders, each on its own table
    int pastOrders = 100'000; // closed or cancelled
    int linesPerPastOrder = 4; // on average
    int products = 300;
    unsigned seed = 20261216;
};

struct CafeDataset {
    QDateTime now; // the generated day's "now", UTC; open orders of today were opened before it
    QString dayStart; // local midnight of `now` as stored UTC text
    QStringList tableIds; // in floor order (position, then name)
    QString busyTableId; // a table with an open dine-in order
    QString freeTableId; // an active table without one
    QStringList waiterIds; // in full-name order
    QHash<QString, QString> pinOf; // waiter id -> PIN, for the waiters that have one
    QByteArray pinKey; // the key stored in "waiter_pin_secret"
    QString userId; // the till user of every sale
    int pastOrders = 0;
    int pastLines = 0;
    int sales = 0;
};

// Fills a database that has the schema and nothing else with a café: tables spread over areas,
// waiters (most with a sign-in PIN under a stored key), products, the open orders of the day (some
// dine-in, one per table, the rest takeaway and delivery) and a year of closed and cancelled orders
// with their lines, each closed one with the sale that paid it and that sale's lines. The same seed
// gives the same database.
CafeDataset generateCafeDataset(Connection& c, const CafeDatasetSize& size = {});

// The café of `size` in a file generated once and kept for later programs and runs (see
// dataset_cache.h), which starts as the program's first run leaves a database: the schema, the
// first-run rows and the schema version, then the café. The database service opens it as its own.
struct CachedCafe {
    QString path; // copy it before writing: see copyDataset and useAsServiceDatabase
    CafeDataset data;
};
CachedCafe cachedCafeDataset(const CafeDatasetSize& size = {});

} // namespace bench
} // namespace zavod

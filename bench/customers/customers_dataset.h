#pragma once

#include <QString>
#include <QStringList>

namespace zavod {

class Connection;

namespace bench {

struct CustomersDatasetSize {
    int customers = 50'000;
    int entries = 1'000'000;
    int heaviestEntries = 20'000; // entries of the busiest account
    int heaviestSales = 5'000; // sales of the most frequent buyer
    unsigned seed = 20261216;
};

struct CustomersDataset {
    QStringList customerIds; // in the order they were created
    QString heaviestEntriesId;
    QString heaviestSalesId;
    QString userId; // the till user every entry and sale is made by
    int sales = 0;
};

// Fills a database that has the schema and no customers with customers of English and Arabic names
// and phones typed in several forms (some deactivated, some with none), their account entries in
// time order with consistent balances (one account far busier than the rest, the others skewed), and
// sales for some customers. The same seed gives the same database.
CustomersDataset generateCustomersDataset(Connection& c, const CustomersDatasetSize& size = {});

// The customers of `size` in a file generated once and kept for later programs and runs (see
// dataset_cache.h). It starts as the program's first run leaves a database (the schema, the
// first-run rows and the schema version), then holds the customers and the planner statistics
// that the database service gathers after them ("PRAGMA optimize").
struct CachedCustomers {
    QString path; // copy it before use: see copyDataset and useAsServiceDatabase
    CustomersDataset data;
};
CachedCustomers cachedCustomersDataset(const CustomersDatasetSize& size = {});

} // namespace bench
} // namespace zavod

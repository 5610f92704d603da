#pragma once

#include <QDate>
#include <QString>

namespace zavod::bench {

struct PurchasesDatasetSize {
    int purchases = 100'000;
    int suppliers = 2'000;
    int busiestDayPurchases = 10'000; // purchases recorded on `busiestDay`
    int heaviestSupplierPermille = 50; // share of the supplier purchases that go to the busiest supplier
    unsigned seed = 20261217;

    // The tenth-size set the programs' quick option runs on, still with a busiest day and supplier.
    static PurchasesDatasetSize small();
    // `small()` when asked, else the full size.
    static PurchasesDatasetSize forRun(bool quick) { return quick ? small() : PurchasesDatasetSize{}; }
};

// What the programs look up in the generated purchases. Supplier ids are "sup-0000" onwards, the
// busiest one first; purchase ids "pur-000000" onwards in the order of recording.
struct PurchasesDataset {
    QString path; // copy it before use: see copyDataset and useAsServiceDatabase
    QString userId; // the till user who recorded everything
    QString heaviestSupplierId;
    QDate busiestDay; // a UTC day
    int purchases = 0;
    int lines = 0;
    int entries = 0;
};

// The catalogue of products (bench/products/catalogue_dataset.h) with purchases of one to seven
// lines each over its products and variants (about four on average), from the suppliers or walk-in,
// unpaid, partly or fully paid, a few cancelled, numbered per day as the program numbers them, and
// every supplier's ledger: a credit entry per purchase with an unpaid part, later payments on some,
// an adjustment per cancelled one, all in time order with consistent balances. One day holds
// `busiestDayPurchases` purchases; one supplier far more than the others. Stock and cost prices are
// left as the catalogue has them, and the purchases write no stock movements. Generated once into a
// file kept for later programs and runs (see dataset_cache.h), with the planner statistics the
// database service gathers. The same size and seed give the same file.
PurchasesDataset cachedPurchasesDataset(const PurchasesDatasetSize& size = {});

} // namespace zavod::bench

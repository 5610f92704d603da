#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace zavod::bench {

struct StockJournalSize {
    int products = 20'000;
    int variantsPerProduct = 3; // for one product in five
    int movements = 1'000'000;
};

// What a generated stock journal holds, for the measures that read it.
struct StockJournal {
    QStringList productIds; // in the order they were written
    QHash<QString, QStringList> variantsOf;
    QDateTime start;
    QDateTime end;
};

// Adds, in one transaction, `size.products` products (one in five with its variants) and their
// movements of the eight types in the proportions of a shop's journal, in time order over the two
// years from 2024-01-01, about one a minute at the default size. The same size gives the same
// journal but for the ids, which are new each time. Writes no planner statistics.
StockJournal generateStockJournal(sqlite3* db, const StockJournalSize& size = {});

// The journal as the facts kept beside a cached file, and back.
QJsonObject journalFacts(const StockJournal& journal);
StockJournal journalFrom(const QJsonObject& facts);

} // namespace zavod::bench

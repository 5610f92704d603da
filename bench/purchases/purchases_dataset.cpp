/*
 * Fills a copy of the catalogue database with two years of generated purchases, their lines, a
 * supplier ledger and the suppliers, then reports what the benchmarks need to look up.
 * `cachedPurchasesDataset` builds a file name from the size and passes a callback that runs
 * `fillPurchases` in one transaction, then reads the row counts back from the file. One seeded
 * generator supplies the random choices, so adding, removing or reordering a draw changes the rows
 * after it. Purchases are written first, the ledger next and suppliers last, because each
 * supplier's balance is the sum of its ledger.
 */
#include "purchases_dataset.h"

#include "catalogue_dataset.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "dataset_cache.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Part of the cached file's name: bump it whenever the generated rows change.
constexpr int kGeneratorVersion = 1;

const QStringList kFirstWords = {u"Acme"_s, u"Bright"_s, u"Cedar"_s, u"Delta"_s, u"Eastern"_s, u"Falcon"_s,
    u"Golden"_s, u"Harbor"_s, u"Ideal"_s, u"Jordan"_s, u"Karam"_s, u"Levant"_s, u"Metro"_s, u"Nile"_s,
    u"Oasis"_s, u"Petra"_s, u"Royal"_s, u"Sahara"_s, u"Tigris"_s, u"United"_s};
const QStringList kSecondWords = {u"Trading"_s, u"Foods"_s, u"Supplies"_s, u"Distribution"_s, u"Wholesale"_s,
    u"Imports"_s, u"Dairy"_s, u"Beverages"_s};

// Something a purchase line can name. For a product without variants both variant fields stay null
// QVariants, which are bound as NULL.
struct Goods {
    QString productId;
    QVariant variantId;
    QVariant variantName;
};

// A ledger row waiting to be sorted by time. `atMs` counts from the start of the generated period,
// not from the epoch, and `supplier` is the index behind the "sup-" id. A positive `amount` raises
// the supplier's balance, a negative one lowers it.
struct Entry {
    qint64 atMs;
    int supplier;
    QString type;
    qint64 amount;
    QString purchaseId;
    QString notes;
};

// Pads with zeros, so 42 with width 6 gives "pur-000042"; a longer number is not cut. Supplier ids
// are built in three places, and the width must be the same in each for the references to match.
QString idOf(const char16_t* prefix, int n, int width)
{
    return QString::fromUtf16(prefix) + u"%1"_s.arg(n, width, 10, QChar(u'0'));
}

// Both queries are ordered by rowid so that a given random index picks the same goods on each
// generation.
QList<Goods> goodsOf(Connection& c)
{
    QList<Goods> goods;
    for (const ValueRow& row :
        c.rawQuery(u"SELECT id FROM products WHERE has_variants = 0 AND is_active = 1 ORDER BY rowid"_s)) {
        goods.append({row.value(u"id"_s).toString(), {}, {}});
    }
    for (const ValueRow& row : c.rawQuery(
             u"SELECT id, product_id, name FROM product_variants WHERE is_active = 1 ORDER BY rowid"_s)) {
        goods.append({row.value(u"product_id"_s).toString(), row.value(u"id"_s), row.value(u"name"_s)});
    }
    return goods;
}

void fillPurchases(Connection& c, const PurchasesDatasetSize& size, const QDate& busiestDay)
{
    std::mt19937 random(size.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Midnight UTC, so the period covers 730 whole days and ends before the catalogue's current
    // day begins.
    const QDateTime end = QDateTime(catalogueNow().date(), QTime(0, 0), Qt::UTC);
    const QDateTime start = end.addDays(-730);
    const qint64 spanMs = start.msecsTo(end);
    const QDateTime busyStart(busiestDay, QTime(0, 0), Qt::UTC);
    const QString userId
        = c.rawQuery(u"SELECT id FROM users ORDER BY rowid LIMIT 1"_s).first().value(u"id"_s).toString();
    // Must not be empty: the line loop takes a random number modulo its size.
    const QList<Goods> goods = goodsOf(c);

    c.execute(u"BEGIN"_s);
    c.execute(u"PRAGMA defer_foreign_keys = ON"_s);

    // When each purchase is recorded: the busiest day's share on that day, the rest over two years.
    std::vector<qint64> times;
    times.reserve(static_cast<size_t>(size.purchases));
    // Times are milliseconds from `start`. The second condition caps the busiest day when fewer
    // purchases are asked for in total.
    for (int i = 0; i < size.busiestDayPurchases && i < size.purchases; ++i) {
        times.push_back(start.msecsTo(busyStart) + static_cast<qint64>(unit(random) * 86'400'000.0));
    }
    // Draws that fall on the busiest day are thrown away and repeated, so that day keeps exactly
    // the number given to it above.
    while (static_cast<int>(times.size()) < size.purchases) {
        const qint64 at = static_cast<qint64>(unit(random) * spanMs);
        if (start.addMSecs(at).date() != busiestDay) {
            times.push_back(at);
        }
    }
    // Ids and daily numbers are handed out by position in this list, so both follow time only if
    // it is sorted.
    std::sort(times.begin(), times.end());

    const QString insertPurchase = u"INSERT INTO purchases (id, purchase_no, supplier_id, user_id, status, "
                                   "invoice_ref, subtotal, discount_amount, tax_amount, total, paid_amount, "
                                   "payment_method, notes, received_at, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"_s;
    const QString insertLine
        = u"INSERT INTO purchase_items (id, purchase_id, product_id, qty, unit_cost, "
          "line_total, created_at, variant_id, variant_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    std::vector<Entry> entries;
    QDate day;
    int dayCount = 0;
    int lineNumber = 0;
    const int heavyPermille = size.heaviestSupplierPermille;
    for (int i = 0; i < size.purchases; ++i) {
        const qint64 atMs = times[static_cast<size_t>(i)];
        const QDateTime at = start.addMSecs(atMs);
        // A null `day` differs from a valid date, so the first purchase also starts its count at
        // 1. The number is padded to four digits but may grow: the 10,000th purchase of a day ends
        // in "-10000".
        if (at.date() != day) {
            day = at.date();
            dayCount = 0;
        }
        ++dayCount;
        const QString id = idOf(u"pur-", i, 6);
        const QString number = u"PUR-"_s + day.toString(u"yyyyMMdd"_s) + u'-'
            + QString::number(dayCount).rightJustified(4, u'0');
        const QString when = dateParam(at);

        int supplier = -1; // walk-in
        if (random() % 10 != 0) {
            if (static_cast<int>(random() % 1000) < heavyPermille) {
                supplier = 0;
            } else {
                // Squaring favours low indices: with 2,000 suppliers, u = 0.5 gives 1 + int(0.25 *
                // 1999) = 500, so about half of these purchases go to suppliers 1 to 500. Index 0
                // is left to the branch above.
                const double u = unit(random);
                supplier = 1 + static_cast<int>(u * u * (size.suppliers - 1));
            }
        }

        qint64 subtotal = 0;
        const int lineCount = 1 + static_cast<int>(random() % 7);
        for (int l = 0; l < lineCount; ++l) {
            const Goods& g = goods.at(static_cast<int>(random() % static_cast<unsigned>(goods.size())));
            const qint64 qty = 1 + random() % 24;
            const qint64 cost = 100 + random() % 20'000;
            subtotal += qty * cost;
            c.execute(insertLine,
                {idOf(u"pit-", lineNumber++, 7), id, g.productId, static_cast<double>(qty), cost, qty * cost,
                    when, g.variantId, g.variantName});
        }
        // One purchase in five gets 5% off, rounded down: a subtotal of 1,010 gives 50.
        const qint64 discount = random() % 5 == 0 ? subtotal / 20 : 0;
        const qint64 total = subtotal - discount;
        // Four in ten are paid in full, three in ten get 0 to 99 percent of the total, and the
        // rest nothing. A total of 2,000 with a draw of 37 is paid 740.
        const unsigned paidKind = random() % 10;
        const qint64 paid = paidKind < 4 ? total
            : paidKind < 7               ? total * static_cast<qint64>(random() % 100) / 100
                                         : 0;
        const bool cancelled = random() % 33 == 0;

        if (supplier >= 0) {
            // Some partly paid purchases were paid in two steps: half at recording, the rest later.
            const bool paidLater = !cancelled && paid > 0 && paid < total && random() % 3 == 0;
            // The purchase row stores the full `paid`, while the ledger shows the two steps. With
            // a total of 1,000 and 401 paid, the credit is 800 and the later payment -201, leaving
            // 599, which is total minus paid.
            const qint64 paidAtRecording = paidLater ? paid / 2 : paid;
            if (total - paidAtRecording > 0) {
                entries.push_back({atMs, supplier, u"purchase_credit"_s, total - paidAtRecording, id,
                    u"Purchase "_s + number + u" on credit"_s});
            }
            if (paidLater && paid - paidAtRecording > 0) {
                entries.push_back({atMs + static_cast<qint64>(1 + random() % 20) * 86'400'000, supplier,
                    u"payment"_s, -(paid - paidAtRecording), id, u"Payment for purchase "_s + number});
            }
            // Cancelled purchases are never `paidLater`, so their credit was exactly total - paid
            // and this entry, one day later, brings it back to zero.
            if (cancelled && total - paid > 0) {
                entries.push_back({atMs + 86'400'000, supplier, u"adjustment"_s, -(total - paid), id,
                    u"Purchase "_s + number + u" cancelled"_s});
            }
        }
        // Tax is a literal 0 in the statement, so total stays equal to subtotal minus discount. A
        // walk-in purchase gets a NULL supplier.
        c.execute(insertPurchase,
            {id, number, supplier >= 0 ? QVariant(idOf(u"sup-", supplier, 4)) : QVariant(), userId,
                cancelled ? u"cancelled"_s : u"received"_s,
                random() % 2 == 0 ? QVariant(u"INV-%1"_s.arg(random() % 100'000)) : QVariant(), subtotal,
                discount, total, paid,
                paid > 0 ? QVariant(random() % 2 == 0 ? u"cash"_s : u"card"_s) : QVariant(),
                cancelled ? QVariant(u"Cancelled: Cancelled from detail view"_s) : QVariant(), when, when,
                when});
    }

    // Payments and adjustments were queued beside their purchase but happen days later. Running
    // balances need time order, and the stable sort keeps entries with equal times in the order
    // they were queued.
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.atMs < b.atMs; });
    std::vector<qint64> balances(static_cast<size_t>(size.suppliers), 0);
    const QString insertEntry = u"INSERT INTO supplier_transactions (id, supplier_id, type, amount, "
                                "balance_after, reference_type, reference_id, notes, user_id, created_at) "
                                "VALUES (?, ?, ?, ?, ?, 'purchase', ?, ?, ?, ?)"_s;
    int entryNumber = 0;
    for (const Entry& e : entries) {
        qint64& balance = balances[static_cast<size_t>(e.supplier)];
        // Updated in place, so `balance_after` includes this entry and the final value becomes the
        // supplier's own balance below.
        balance += e.amount;
        c.execute(insertEntry,
            {idOf(u"stx-", entryNumber++, 7), idOf(u"sup-", e.supplier, 4), e.type, e.amount, balance,
                e.purchaseId, e.notes, userId, dateParam(start.addMSecs(e.atMs))});
    }

    const QString insertSupplier
        = u"INSERT INTO suppliers (id, name, phone, email, address, balance, notes, "
          "is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)"_s;
    // A day before the period starts, so that suppliers exist before their first purchase.
    const QString created = dateParam(start.addDays(-1));
    for (int s = 0; s < size.suppliers; ++s) {
        const QString name
            = kFirstWords.at(static_cast<int>(random() % static_cast<unsigned>(kFirstWords.size()))) + u' '
            + kSecondWords.at(static_cast<int>(random() % static_cast<unsigned>(kSecondWords.size()))) + u' '
            + QString::number(s);
        // The index at the end of the name keeps names distinct. Supplier 0 is always active;
        // about one in fifty of the others is not.
        c.execute(insertSupplier,
            {idOf(u"sup-", s, 4), name,
                random() % 5 == 0 ? QVariant()
                                  : QVariant(u"07%1"_s.arg(random() % 100'000'000, 8, 10, QChar(u'0'))),
                random() % 3 == 0 ? QVariant(u"s%1@example.com"_s.arg(s)) : QVariant(),
                random() % 2 == 0 ? QVariant(u"Street %1"_s.arg(random() % 500)) : QVariant(),
                balances[static_cast<size_t>(s)], s != 0 && random() % 50 == 0 ? 0 : 1, created, created});
    }
    c.execute(u"COMMIT"_s);
}

} // namespace

// The heaviest supplier's share rises from 50 to 150 permille: with a tenth of purchases being
// walk-ins, it gets about 1,350 of the 10,000, where the default share would give about 450. The
// seed keeps its default.
PurchasesDatasetSize PurchasesDatasetSize::small()
{
    PurchasesDatasetSize size;
    size.purchases = 10'000;
    size.suppliers = 200;
    size.busiestDayPurchases = 1'000;
    size.heaviestSupplierPermille = 150;
    return size;
}

PurchasesDataset cachedPurchasesDataset(const PurchasesDatasetSize& size)
{
    const QDate busiestDay = catalogueNow().date().addDays(-30);
    // Holds every field of the size. A new field that affects the rows must be added here too, or
    // a file generated with another value would be taken for this one.
    const QString variant = u"purchases-g%1-p%2-s%3-d%4-h%5-seed%6"_s.arg(kGeneratorVersion)
                                .arg(size.purchases)
                                .arg(size.suppliers)
                                .arg(size.busiestDayPurchases)
                                .arg(size.heaviestSupplierPermille)
                                .arg(size.seed);
    PurchasesDataset data;
    data.path = cachedCatalogue(CatalogueStart::firstRun, variant, [&](Connection& c, const Catalogue&) {
        const auto started = std::chrono::steady_clock::now();
        fillPurchases(c, size, busiestDay);
        // Runs after the fill so that the statistics describe the generated rows.
        refreshPlannerStatistics(c);
        std::printf("generated the purchases in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }).path;
    Connection c(data.path);
    // Counted from the file, so the figures hold whether it was just generated or already there.
    // The user query matches the one in `fillPurchases`, so it finds the same user.
    const ValueRow counts = c.rawQuery(u"SELECT (SELECT COUNT(*) FROM purchases) AS purchases,"
                                       " (SELECT COUNT(*) FROM purchase_items) AS lines,"
                                       " (SELECT COUNT(*) FROM supplier_transactions) AS entries,"
                                       " (SELECT id FROM users ORDER BY rowid LIMIT 1) AS user"_s)
                                .first();
    data.purchases = counts.value(u"purchases"_s).toInt();
    data.lines = counts.value(u"lines"_s).toInt();
    data.entries = counts.value(u"entries"_s).toInt();
    data.userId = counts.value(u"user"_s).toString();
    // Index 0 in `fillPurchases`, the one given the fixed permille share.
    data.heaviestSupplierId = u"sup-0000"_s;
    data.busiestDay = busiestDay;
    return data;
}

} // namespace zavod::bench

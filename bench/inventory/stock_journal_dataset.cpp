/*
 * Fills a database with products, variants and a time-ordered run of stock movements drawn from a
 * fixed seed, and hands back the ids and the time range that readers of the journal need. Products
 * and variants are written first, as the movements pick from their ids, and one transaction holds
 * the inserts. The result can be turned into JSON and back, so both conversions must use the same
 * keys. Ids are new on each run, so a journal's facts fit just the file written with it.
 */
#include "stock_journal_dataset.h"

#include "core/clock.h"
#include "sqlite_baseline.h"

#include <QJsonArray>
#include <QVariant>

#include <algorithm>
#include <random>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Types in the proportions of a shop's journal: mostly sales, then receipts and corrections.
QString typeFor(unsigned roll)
{
    // The shares add up to 100, so a roll finds its type within the loop. A roll of 163 becomes
    // 63, passes the 58 of sale, and the remaining 5 falls within the 10 of purchase.
    static const std::pair<unsigned, const char*> kShares[] = {{58, "sale"}, {10, "purchase"}, {6, "in"},
        {8, "adjustment"}, {3, "damage"}, {8, "transfer"}, {4, "return"}, {3, "out"}};
    unsigned at = roll % 100;
    for (const auto& [share, type] : kShares) {
        if (at < share) {
            return QString::fromLatin1(type);
        }
        at -= share;
    }
    return u"sale"_s;
}

QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        strings << item.toString();
    }
    return strings;
}

} // namespace

StockJournal generateStockJournal(sqlite3* db, const StockJournalSize& size)
{
    // The seed is fixed and the draws are made in sequence, times first, so adding or moving one
    // changes the journal from there on.
    std::mt19937 random(47);
    StockJournal data;
    data.start = QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
    data.end = data.start.addDays(730);
    const QString created = dateParam(data.start);
    exec(db, "BEGIN");
    {
        Prepared product(db,
            u"INSERT INTO products (id, name, sale_price, cost_price, stock_qty, created_at, updated_at, "
            "has_variants) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        Prepared variant(db,
            u"INSERT INTO product_variants (id, product_id, name, option_values_json, sale_price, "
            u"cost_price, "
            "stock_qty, position, created_at, updated_at) VALUES (?, ?, ?, '[]', ?, ?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < size.products; ++i) {
            const QString id = newId();
            // Products 0, 5, 10 and so on get variants: at the default size 4,000 products with 3
            // each, so 12,000 variants.
            const bool varied = i % 5 == 0;
            data.productIds << id;
            bindAll(product.get(),
                {id, u"Product %1"_s.arg(i, 5, 10, QChar(u'0')), 250 + i % 900, 120, 40.0, created, created,
                    varied ? 1 : 0});
            stepDone(db, product.get());
            if (varied) {
                for (int v = 0; v < size.variantsPerProduct; ++v) {
                    const QString vid = newId();
                    data.variantsOf[id] << vid;
                    bindAll(
                        variant.get(), {vid, id, u"Size %1"_s.arg(v), 300, 150, 40.0, v, created, created});
                    stepDone(db, variant.get());
                }
            }
        }
        // In time order, as a till writes them; about one movement a minute over the two years.
        Prepared movement(db,
            u"INSERT INTO stock_movements (id, product_id, type, qty, stock_after, reason, reference_type, "
            "reference_id, user_id, created_at, variant_id) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)"_s);
        const qint64 spanMs = data.start.msecsTo(data.end);
        std::vector<qint64> times(static_cast<size_t>(size.movements));
        for (qint64& t : times) {
            // The span is 63,072,000 seconds, which fits a 32-bit draw, while the same span in
            // milliseconds would not. The milliseconds are drawn separately, from 0 to 999.
            t = static_cast<qint64>(random() % static_cast<unsigned>(spanMs / 1000)) * 1000
                + static_cast<qint64>(random() % 1000);
        }
        std::sort(times.begin(), times.end());
        for (int i = 0; i < size.movements; ++i) {
            const QString& productId = data.productIds.at(static_cast<int>(random() % size.products));
            const QStringList variants = data.variantsOf.value(productId);
            // A varied product has exactly variantsPerProduct variants, so that number is a valid
            // bound for the index. A plain product has no entry in variantsOf and gets a null
            // variant.
            const QVariant variantId = variants.isEmpty()
                ? QVariant()
                : QVariant(variants.at(static_cast<int>(random() % size.variantsPerProduct)));
            const QString type = typeFor(random());
            // Quantities are fixed at 1 out or 2 in, and stock_after is written as 40 throughout,
            // so it is not a running balance.
            const double qty = type == u"sale" || type == u"damage" || type == u"out" ? -1.0 : 2.0;
            bindAll(movement.get(),
                {newId(), productId, type, qty, 40.0, type == u"sale" ? QVariant() : QVariant(u"bench"_s),
                    type == u"sale" ? QVariant(u"sale"_s) : QVariant(),
                    dateParam(data.start.addMSecs(times[static_cast<size_t>(i)])), variantId});
            stepDone(db, movement.get());
        }
    }
    exec(db, "COMMIT");
    return data;
}

QJsonObject journalFacts(const StockJournal& journal)
{
    QJsonObject variants;
    for (auto it = journal.variantsOf.cbegin(); it != journal.variantsOf.cend(); ++it) {
        variants.insert(it.key(), QJsonArray::fromStringList(it.value()));
    }
    return {{u"productIds"_s, QJsonArray::fromStringList(journal.productIds)}, {u"variantsOf"_s, variants},
        {u"start"_s, dateParam(journal.start)}, {u"end"_s, dateParam(journal.end)}};
}

StockJournal journalFrom(const QJsonObject& facts)
{
    StockJournal data;
    data.productIds = stringsOf(facts.value(u"productIds"_s));
    const QJsonObject variants = facts.value(u"variantsOf"_s).toObject();
    for (auto it = variants.constBegin(); it != variants.constEnd(); ++it) {
        data.variantsOf.insert(it.key(), stringsOf(it.value()));
    }
    // The times were stored as text and are brought back to UTC, the zone generateStockJournal
    // starts from.
    data.start = parseIso(facts.value(u"start"_s).toString()).toUTC();
    data.end = parseIso(facts.value(u"end"_s).toString()).toUTC();
    return data;
}

} // namespace zavod::bench

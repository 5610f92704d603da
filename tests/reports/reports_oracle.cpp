/*
 * Recomputes the report figures from the fixture's in-memory rows, as the expected side of the
 * repository tests. Most functions follow one path: filter rows by date range and status, gather
 * sums in a map keyed by id or time bucket, then sort into the order a report gives. Parties share
 * partyRows and stock items share itemLess, both ending in an id so that equal amounts still have
 * one order. Returns are handled on their own date but look up the original sale or sold line
 * through saleOf and soldLine, so a history must hold the sales that its returns name.
 */
#include "reports_oracle.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zavod::test::reports_oracle {

using namespace Qt::StringLiterals;

namespace {

// The stored names compare without regard to ASCII case.
int compareNames(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// NULL first, as SQLite orders it.
int compareOptional(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // Two nulls give 0, null against a name gives 0 - 1 = -1, and a name against null gives 1, so
    // both values are present once the last line is reached.
    if (!a || !b) {
        return (a ? 1 : 0) - (b ? 1 : 0);
    }
    // Case counts here, unlike in compareNames, so "a" and "A" are different variant or category
    // names.
    return QString::compare(*a, *b);
}

// Pads to two digits, 7 to "07", so that keys have a fixed width. 12 stays as it is.
QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Builds the bucket key in local time, so a row stored in UTC falls on the day the shop saw. 9:05
// on 12 April 2024 gives "09" by hour, "2024-04-12" by day and "2024-04" by month. The hour key
// carries no date, which adds the same hour of different days together.
QString keyOf(const QDateTime& at, ReportBucket bucket)
{
    const QDateTime local = at.toLocalTime();
    const QString month = QString::number(local.date().year()) + u'-' + two(local.date().month());
    switch (bucket) {
    case ReportBucket::hour:
        return two(local.time().hour());
    case ReportBucket::month:
        return month;
    case ReportBucket::day:
        break;
    }
    return month + u'-' + two(local.date().day());
}

// Returns a pointer into the history, valid while its sales list is unchanged, or null for an
// unknown id. cashiers() reads through it directly and so needs every return to name a sale in the
// history.
const FixtureSale* saleOf(const ReportsHistory& h, const QString& id)
{
    for (const FixtureSale& s : h.shop.sales) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

// Searches the lines of every sale, whatever its date or status, because a return in the range may
// refund a sale made long before it. Null means that no sale has such a line.
const FixtureLine* soldLine(const ReportsHistory& h, const QString& saleItemId)
{
    for (const FixtureSale& s : h.shop.sales) {
        for (const FixtureLine& l : s.lines) {
            if (l.id == saleItemId) {
                return &l;
            }
        }
    }
    return nullptr;
}

std::optional<QString> categoryName(const ReportsHistory& h, const std::optional<QString>& id)
{
    // The contains check keeps an id without a name apart from a named one: value() alone would
    // yield an empty string, which is a present optional and not a null.
    if (!id || !h.categoryNames.contains(*id)) {
        return std::nullopt;
    }
    return h.categoryNames.value(*id);
}

// The zero defaults matter: a party missing from the hash is read with value() and gets a total
// and count of 0.
struct Volume {
    qint64 total = 0;
    qint64 count = 0;
};

// Rows of parties with their volume, sorted by `first` (descending), then name, then id.
template <typename Row, typename Make>
QList<Row> partyRows(const QList<FixtureParty>& parties, bool all, const QHash<QString, Volume>& volume,
    bool byVolume, Make make)
{
    QList<FixtureParty> kept;
    for (const FixtureParty& p : parties) {
        if (p.active && (all || p.balance > 0)) {
            kept << p;
        }
    }
    std::sort(kept.begin(), kept.end(), [&](const FixtureParty& a, const FixtureParty& b) {
        // Uses value() and not operator[], so comparing parties adds no entries to the hash while
        // sorting.
        const qint64 x = byVolume ? volume.value(a.id).total : a.balance;
        const qint64 y = byVolume ? volume.value(b.id).total : b.balance;
        if (x != y) {
            return x > y;
        }
        if (const int byName = compareNames(a.name, b.name); byName != 0) {
            return byName < 0;
        }
        // The id settles parties equal in amount and name. std::sort does not keep the order of
        // equal elements, so without this step a page could not be compared row by row.
        return a.id < b.id;
    });
    QList<Row> rows;
    for (const FixtureParty& p : kept) {
        rows << make(p, volume.value(p.id));
    }
    return rows;
}

// Orders stock items by the figures x and y, largest first, then by product name, variant name and
// finally the ids. The caller computes the figures, because valuation and dead stock rank by
// different ones.
bool itemLess(const FixtureItem& a, const FixtureItem& b, double x, double y)
{
    if (x != y) {
        return x > y;
    }
    if (const int byName = compareNames(a.productName, b.productName); byName != 0) {
        return byName < 0;
    }
    if (const int byVariant = compareOptional(a.variantName, b.variantName); byVariant != 0) {
        return byVariant < 0;
    }
    // Product ids come after variant names, so two products both called Shirt with variants M and
    // S list as M, M, S, S and not product by product.
    if (a.productId != b.productId) {
        return a.productId < b.productId;
    }
    return compareOptional(a.variantId, b.variantId) < 0;
}

} // namespace

// Sums received purchases per supplier for the range, then lets partyRows choose and order the
// suppliers. Purchases without a supplier are skipped before the optional is read.
QList<SupplierReportRow> suppliers(
    const ReportsHistory& h, bool byVolume, const QDateTime& from, const QDateTime& to)
{
    QHash<QString, Volume> volume;
    for (const FixturePurchase& p : h.purchases) {
        if (p.supplierId && p.status == u"received" && oracle::within(p.at, from, to)) {
            volume[*p.supplierId].total += p.total;
            volume[*p.supplierId].count += 1;
        }
    }
    // The flag is passed twice: first to keep suppliers whatever their balance, then to sort by
    // volume. When it is false, only balances above 0 remain, largest first, but the rows still
    // show the range's total and count.
    return partyRows<SupplierReportRow>(
        h.suppliers, byVolume, volume, byVolume, [](const FixtureParty& p, const Volume& v) {
            return SupplierReportRow{p.name, p.phone, p.balance, v.total, v.count};
        });
}

// A negative balance adds 0 and does not offset what others are owed: 700, 200 and -50 give 900.
qint64 owedToSuppliers(const ReportsHistory& h)
{
    qint64 sum = 0;
    for (const FixtureParty& p : h.suppliers) {
        sum += p.active && p.balance > 0 ? p.balance : 0;
    }
    return sum;
}

// Works as suppliers() does, with sales in place of purchases and the credit limit added to the
// row. Sales without a customer are left out, and oracle::counted decides which statuses take
// part.
QList<CustomerReportRow> customers(
    const ReportsHistory& h, bool topCustomers, const QDateTime& from, const QDateTime& to)
{
    QHash<QString, Volume> volume;
    for (const FixtureSale& s : h.shop.sales) {
        if (s.customerId && oracle::counted(s) && oracle::within(s.createdAt, from, to)) {
            volume[*s.customerId].total += s.total;
            volume[*s.customerId].count += 1;
        }
    }
    return partyRows<CustomerReportRow>(
        h.customers, topCustomers, volume, topCustomers, [](const FixtureParty& p, const Volume& v) {
            return CustomerReportRow{p.name, p.phone, p.balance, p.limit, v.total, v.count};
        });
}

qint64 customerDebt(const ReportsHistory& h)
{
    qint64 sum = 0;
    for (const FixtureParty& p : h.customers) {
        sum += p.active && p.balance > 0 ? p.balance : 0;
    }
    return sum;
}

// The result has one point per key, in the order of `keys`. A sum whose bucket is not among the
// keys is dropped, so the keys must cover the range.
QList<ExpenseTrendPoint> expenseTrend(const ReportsHistory& h, ReportBucket bucket, const QDateTime& from,
    const QDateTime& to, const QStringList& keys)
{
    QHash<QString, qint64> by;
    for (const FixtureExpense& e : h.shop.expenses) {
        if (e.active && oracle::within(e.paidAt, from, to)) {
            by[keyOf(e.paidAt, bucket)] += e.amount;
        }
    }
    QList<ExpenseTrendPoint> out;
    for (const QString& key : keys) {
        // value() gives 0 for a bucket without expenses, which fills the gaps in the series.
        out.append({key, by.value(key)});
    }
    return out;
}

QList<ExpenseByCategoryRow> expensesByCategory(
    const ReportsHistory& h, const QDateTime& from, const QDateTime& to)
{
    // Grouped by category id and not by name, so two categories that share a name keep separate
    // rows.
    QMap<QString, ExpenseByCategoryRow> by;
    for (const FixtureExpense& e : h.shop.expenses) {
        if (!e.active || !oracle::within(e.paidAt, from, to)) {
            continue;
        }
        ExpenseByCategoryRow& row = by[e.categoryId];
        // An id without a stored name still gets its row and total, with a null name.
        row.categoryName = h.expenseCategoryNames.contains(e.categoryId)
            ? std::optional<QString>(h.expenseCategoryNames.value(e.categoryId))
            : std::nullopt;
        row.total += e.amount;
        row.count += 1;
    }
    QList<ExpenseByCategoryRow> rows = by.values();
    std::sort(rows.begin(), rows.end(), [](const ExpenseByCategoryRow& a, const ExpenseByCategoryRow& b) {
        return a.total != b.total ? a.total > b.total : compareOptional(a.categoryName, b.categoryName) < 0;
    });
    return rows;
}

QList<StockValuationRow> valuation(const ReportsHistory& h, const QString& search)
{
    const QString text = search.trimmed();
    QList<FixtureItem> kept;
    for (const FixtureItem& item : h.items) {
        if (!item.active) {
            continue;
        }
        // A product name matches from its start, a variant name anywhere, and a barcode as a whole
        // with case counting. Blank text keeps every active item.
        const bool found = text.isEmpty() || item.productName.startsWith(text, Qt::CaseInsensitive)
            || (item.variantName && item.variantName->contains(text, Qt::CaseInsensitive))
            || (item.barcode && *item.barcode == text);
        if (found) {
            kept << item;
        }
    }
    std::sort(kept.begin(), kept.end(), [](const FixtureItem& a, const FixtureItem& b) {
        // Ranks by the unrounded product of stock and cost: 0.25 at 3 (0.75) stands above 0.5 at 1
        // (0.5).
        return itemLess(a, b, a.stock * static_cast<double>(a.cost), b.stock * static_cast<double>(b.cost));
    });
    QList<StockValuationRow> rows;
    for (const FixtureItem& i : kept) {
        rows << StockValuationRow{
            i.productName, categoryName(h, i.categoryId), i.stock, i.unit, i.cost, i.price, i.variantName};
    }
    return rows;
}

QList<DeadStockRow> deadStock(const ReportsHistory& h, const QDateTime& cutoff)
{
    struct Dead {
        FixtureItem item;
        std::optional<QDateTime> last;
    };
    QList<Dead> kept;
    for (const FixtureItem& item : h.items) {
        if (!item.active || item.stock <= 0) {
            continue;
        }
        std::optional<QDateTime> last;
        for (const FixtureMovement& m : h.movements) {
            // A variant is matched by its own id, so a sale of its sibling does not keep it alive.
            // An item without variants is matched by product.
            const bool mine = item.variantId ? m.variantId == item.variantId : m.productId == item.productId;
            if (mine && m.type == u"sale" && (!last || m.at > *last)) {
                last = m.at;
            }
        }
        // A last sale exactly at the cut-off is recent enough and keeps the item off the list.
        if (!last || *last < cutoff) {
            kept << Dead{item, last};
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Dead& a, const Dead& b) {
        // Ranks by the same cost figure the row shows, so values that look equal are ordered by
        // name.
        return itemLess(a.item, b.item, static_cast<double>(oracle::cost(a.item.cost, a.item.stock)),
            static_cast<double>(oracle::cost(b.item.cost, b.item.stock)));
    });
    QList<DeadStockRow> rows;
    for (const Dead& d : kept) {
        rows << DeadStockRow{d.item.productName, d.item.stock, d.item.unit,
            oracle::cost(d.item.cost, d.item.stock), d.last, d.item.variantName};
    }
    return rows;
}

QList<MovementTypeRow> movementsByType(const ReportsHistory& h, const QDateTime& from, const QDateTime& to)
{
    QMap<QString, MovementTypeRow> by;
    for (const FixtureMovement& m : h.movements) {
        if (!oracle::within(m.at, from, to)) {
            continue;
        }
        // The map is ordered by its key, so the rows come out by type without a sort.
        MovementTypeRow& row = by[m.type];
        row.type = m.type;
        row.count += 1;
        // The sign splits the quantity: 3 adds 3 to the inward sum, -2 adds 2 to the outward one.
        // A quantity of 0 raises just the count.
        row.qtyIn += m.qty > 0 ? m.qty : 0;
        row.qtyOut += m.qty < 0 ? -m.qty : 0;
    }
    return by.values();
}

ReportStockSummary stockSummary(const ReportsHistory& h)
{
    ReportStockSummary summary;
    QSet<QString> withVariants;
    for (const FixtureItem& item : h.items) {
        if (!item.active) {
            continue;
        }
        if (item.variantId) {
            // The set counts a product once however many active variants it has. A product whose
            // variants are all inactive never enters it.
            withVariants.insert(item.productId);
        } else {
            summary.productCount += 1;
        }
        summary.units += item.stock;
        summary.costValue += oracle::cost(item.cost, item.stock);
        summary.retailValue += oracle::cost(item.price, item.stock);
    }
    summary.productCount += withVariants.size();
    return summary;
}

QList<ProfitTrendPoint> salesTrend(const ReportsHistory& h, ReportBucket bucket, const QDateTime& from,
    const QDateTime& to, const QStringList& keys)
{
    QHash<QString, ProfitTrendPoint> by;
    for (const FixtureSale& s : h.shop.sales) {
        if (!oracle::counted(s) || !oracle::within(s.createdAt, from, to)) {
            continue;
        }
        // operator[] starts a new bucket at zero. Its `key` field is left unset here and filled
        // from `keys` at the end.
        ProfitTrendPoint& p = by[keyOf(s.createdAt, bucket)];
        for (const FixtureLine& l : s.lines) {
            p.revenue += l.lineTotal;
            p.costOfGoods += oracle::cost(l.costPrice, l.qty);
        }
    }
    for (const FixtureReturn& r : h.shop.returns) {
        if (!oracle::within(r.createdAt, from, to)) {
            continue;
        }
        // The bucket comes from the return's own date, so it can go below zero when the sale lies
        // in an earlier bucket or outside the range.
        ProfitTrendPoint& p = by[keyOf(r.createdAt, bucket)];
        for (const FixtureReturnLine& l : r.lines) {
            p.revenue -= l.lineTotal;
            // The cost is taken back at the price recorded on the sold line, which must exist in
            // the history.
            p.costOfGoods -= oracle::cost(soldLine(h, l.saleItemId)->costPrice, l.qty);
        }
    }
    const QList<ExpenseTrendPoint> expenses = expenseTrend(h, bucket, from, to, keys);
    QList<ProfitTrendPoint> out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ProfitTrendPoint p = by.value(keys.at(i));
        // expenseTrend() returns one point per key in the same order, so index i names the same
        // bucket in both lists.
        out.append({keys.at(i), p.revenue, p.costOfGoods, expenses.at(i).total});
    }
    return out;
}

QList<CashierSalesRow> cashiers(const ReportsHistory& h, const QDateTime& from, const QDateTime& to)
{
    QMap<QString, CashierSalesRow> by;
    for (const FixtureSale& s : h.shop.sales) {
        if (!oracle::counted(s) || !oracle::within(s.createdAt, from, to)) {
            continue;
        }
        CashierSalesRow& row = by[s.userId];
        row.name = h.userNames.value(s.userId);
        row.count += 1;
        // Revenue is the sale's own total, while profit is built from its lines.
        row.revenue += s.total;
        for (const FixtureLine& l : s.lines) {
            row.profit += l.lineTotal - oracle::cost(l.costPrice, l.qty);
        }
    }
    for (const FixtureReturn& r : h.shop.returns) {
        const QString user = saleOf(h, r.saleId)->userId;
        // A refund goes against whoever made the sale. A seller without a counted sale in the
        // range has no row, and the check stops operator[] from creating one.
        if (!oracle::within(r.createdAt, from, to) || !by.contains(user)) {
            continue;
        }
        for (const FixtureReturnLine& l : r.lines) {
            by[user].profit -= l.lineTotal - oracle::cost(soldLine(h, l.saleItemId)->costPrice, l.qty);
        }
    }
    // The user id travels beside each row because CashierSalesRow is sorted with it on equal
    // revenue.
    QList<std::pair<QString, CashierSalesRow>> rows;
    for (auto it = by.begin(); it != by.end(); ++it) {
        rows.append({it.key(), it.value()});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second.revenue != b.second.revenue ? a.second.revenue > b.second.revenue : a.first < b.first;
    });
    QList<CashierSalesRow> out;
    for (const auto& [id, row] : rows) {
        out << row;
    }
    return out;
}

QList<CategorySalesRow> revenueByCategory(const ReportsHistory& h, const QDateTime& from, const QDateTime& to)
{
    // Stands for a missing category as a map key and is turned back into a null name below, so no
    // real category id may have this text.
    const QString none = u"(none)"_s;
    QMap<QString, qint64> sold;
    for (const FixtureSale& s : h.shop.sales) {
        if (!oracle::counted(s) || !oracle::within(s.createdAt, from, to)) {
            continue;
        }
        for (const FixtureLine& l : s.lines) {
            sold[h.productCategory.value(l.productId).value_or(none)] += l.lineTotal;
        }
    }
    for (const FixtureReturn& r : h.shop.returns) {
        if (!oracle::within(r.createdAt, from, to)) {
            continue;
        }
        for (const FixtureReturnLine& l : r.lines) {
            const QString category = h.productCategory.value(l.productId).value_or(none);
            // Refunds lower a category that sold something in the range but do not create a row.
            // Both loops must therefore run in this order.
            if (sold.contains(category)) {
                sold[category] -= l.lineTotal;
            }
        }
    }
    QList<CategorySalesRow> rows;
    for (auto it = sold.begin(); it != sold.end(); ++it) {
        rows.append({it.key() == none ? std::nullopt : categoryName(h, it.key()), it.value()});
    }
    std::sort(rows.begin(), rows.end(), [](const CategorySalesRow& a, const CategorySalesRow& b) {
        return a.revenue != b.revenue ? a.revenue > b.revenue
                                      : compareOptional(a.categoryName, b.categoryName) < 0;
    });
    return rows;
}

} // namespace zavod::test::reports_oracle

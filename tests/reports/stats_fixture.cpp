/*
 * Builds a shop's sales, returns and expenses in memory, writes them to the database, and works
 * out the expected report figures from the same history with plain loops. SetUp supplies the user
 * and category that write() falls back on, so it has to run first. Products and variants are
 * inserted as soon as they are added, while sales, returns and expenses stay in a ShopHistory
 * until write() stores them. The oracle functions read only that history, never the database, so
 * their results can be compared with what the reports return. Money is held in whole qint64 units
 * and rounded line by line.
 */
#include "stats_fixture.h"

#include "core/clock.h"
#include "data/connection.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <random>

namespace zavod::test {

using namespace Qt::StringLiterals;

void SalesStatsTest::SetUp()
{
    // The base fixture goes first, since owner() is read right after it.
    UsersTest::SetUp();
    userId = owner().id;
    categoryId = u"cat-test"_s;
    const QString now = nowIso();
    // Expenses that name no category of their own are written under this one.
    await(DatabaseService::instance().run([this, now](Connection& c) {
        c.insert(u"expense_categories"_s,
            {{u"id"_s, categoryId}, {u"name"_s, u"Test costs"_s}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }));
}

// Takes a wall-clock time in the machine's zone and returns the same instant in UTC. Around local
// midnight the UTC date can therefore differ from `day`.
QDateTime SalesStatsTest::localAt(const QDate& day, const QTime& time)
{
    return QDateTime(day, time).toUTC();
}

QString SalesStatsTest::nextId(const QString& prefix)
{
    // One counter serves all prefixes, so ids run prod-00001, var-00002 and so on. The zero
    // padding keeps ids of one prefix in creation order when sorted as text, up to 99999.
    return prefix + u'-' + QString::number(++m_serial).rightJustified(5, u'0');
}

QString SalesStatsTest::addProduct(const QString& name, qint64 cost, double stock, double lowAt)
{
    const QString id = nextId(u"prod"_s);
    const QString now = nowIso();
    await(DatabaseService::instance().run([=](Connection& c) {
        c.insert(u"products"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"cost_price"_s, cost}, {u"sale_price"_s, cost * 2},
                {u"stock_qty"_s, stock}, {u"low_stock_threshold"_s, lowAt}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }));
    return id;
}

QString SalesStatsTest::addVariant(const QString& productId, const QString& name, double stock, bool active)
{
    const QString id = nextId(u"var"_s);
    const QString now = nowIso();
    await(DatabaseService::instance().run([=](Connection& c) {
        // The parent is flagged here, so addProduct() needs no knowledge of variants. Adding a
        // second variant just sets the flag again.
        c.execute(u"UPDATE products SET has_variants = 1 WHERE id = ?"_s, {productId});
        c.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"{}"_s}, {u"sale_price"_s, 500}, {u"stock_qty"_s, stock},
                {u"is_active"_s, active ? 1 : 0}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
    return id;
}

// Leaves the line's id unset; sale() assigns it. Unit price and cost price are the caller's and
// need not match the stored product.
FixtureLine SalesStatsTest::line(const QString& productId, double qty, qint64 unitPrice, qint64 costPrice)
{
    FixtureLine l;
    l.productId = productId;
    l.productName = u"Product "_s + productId;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.costPrice = costPrice;
    // Halves round away from zero: 0.5 of a 237 item is 118.5 and becomes 119.
    l.lineTotal = static_cast<qint64>(std::round(qty * static_cast<double>(unitPrice)));
    return l;
}

// Works on copies of the lines, gives each a fresh id and sums their totals. Use the returned
// sale, not the lines passed in, when building a refund, because only its lines carry ids. Given
// payments are taken as they are, without comparing them with the total.
FixtureSale SalesStatsTest::sale(const QDateTime& at, const QString& status, const QList<FixtureLine>& lines,
    const QList<std::pair<QString, qint64>>& payments)
{
    FixtureSale s;
    s.id = nextId(u"sale"_s);
    s.status = status;
    s.createdAt = at.toUTC();
    for (FixtureLine l : lines) {
        l.id = nextId(u"item"_s);
        s.total += l.lineTotal;
        s.lines.append(l);
    }
    // Has to follow the loop, since the default is one cash payment of the finished total.
    s.payments = payments.isEmpty() ? QList<std::pair<QString, qint64>>{{u"cash"_s, s.total}} : payments;
    return s;
}

// Each pair is an index into sale.lines and the quantity given back. The index must be in range,
// and the quantity is not checked against what was sold.
FixtureReturn SalesStatsTest::refund(const FixtureSale& sale, const QDateTime& at, const QString& method,
    const QList<std::pair<int, double>>& lineQuantities)
{
    FixtureReturn r;
    r.id = nextId(u"ret"_s);
    r.saleId = sale.id;
    r.refundMethod = method;
    r.createdAt = at.toUTC();
    for (const auto& [index, qty] : lineQuantities) {
        const FixtureLine& sold = sale.lines.at(index);
        // Rounds the same way as line(), so returning a line's full quantity refunds exactly its
        // line total.
        FixtureReturnLine back{sold.id, sold.productId, qty,
            static_cast<qint64>(std::round(qty * static_cast<double>(sold.unitPrice)))};
        r.total += back.lineTotal;
        r.lines.append(back);
    }
    return r;
}

// Inserts its products and variants at once but only returns the rest, so the caller still has to
// pass the result to write(). Every random choice draws from one generator, so adding, removing or
// moving a pick() changes all the values drawn after it.
ShopHistory SalesStatsTest::generate(const QDate& lastDay, unsigned seed)
{
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    QList<QString> products;
    QList<qint64> costs;
    const qint64 costList[] = {333, 125, 999, 47, 250, 1001};
    for (int i = 0; i < 6; ++i) {
        costs << costList[i];
        products << addProduct(u"Item %1"_s.arg(i), costList[i]);
    }
    const QString variantParent = products.at(5);
    const QStringList variants{
        addVariant(variantParent, u"Small"_s, 3), addVariant(variantParent, u"Large"_s, 9)};

    // Repeated entries act as weights: half of the draws are completed and one in six is
    // cancelled.
    const QStringList statuses{u"completed"_s, u"completed"_s, u"completed"_s, u"cancelled"_s,
        u"partially_returned"_s, u"returned"_s};
    const QStringList methods{u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
    const double quantities[] = {1, 2, 0.5, 1.5, 3, 0.25};

    ShopHistory h;
    auto addSale = [&](const QDateTime& at) {
        QList<FixtureLine> lines;
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            const int p = pick(6);
            // Unit prices run from 200 to 200 + 37 * 39 = 1643. The items costing 999 and 1001 can
            // thus sell below cost, which brings negative profits into the data.
            FixtureLine l = line(products.at(p), quantities[pick(6)], 200 + 37 * pick(40), costs.at(p));
            // Index 5 is the product that was given the two variants above.
            if (p == 5) {
                l.variantId = variants.at(pick(2));
            }
            lines << l;
        }
        const QString status = statuses.at(pick(statuses.size()));
        FixtureSale s = sale(at, status, lines);
        if (pick(3) == 0) {
            // The second payment takes the remainder of the division, so both add up to the total:
            // 1000 splits into 333 and 667. Both may draw the same method.
            const qint64 part = s.total / 3;
            s.payments = {{methods.at(pick(4)), part}, {methods.at(pick(4)), s.total - part}};
        } else {
            s.payments = {{methods.at(pick(4)), s.total}};
        }
        // A total of 1234 gives change of 766 and a payment of 2000. Totals already in whole
        // thousands are left out, as the formula would give 1000 back on them.
        if (s.payments.size() == 1 && s.payments.first().first == u"cash" && s.total % 1000 != 0) {
            // Handed over in whole notes, with the rest given back.
            s.change = 1000 - s.total % 1000;
            s.payments.first().second += s.change;
        }
        h.sales << s;
        if (status == u"partially_returned" || status == u"returned") {
            QList<std::pair<int, double>> back;
            for (int i = 0; i < s.lines.size(); ++i) {
                // A full return takes back every line; a partial one takes half of the first line
                // only.
                if (status == u"returned" || i == 0) {
                    back << std::pair<int, double>{
                        i, status == u"returned" ? s.lines.at(i).qty : s.lines.at(i).qty / 2};
                }
            }
            // Up to 143 hours later, so a return can fall on another day or month than its sale,
            // or even after `lastDay`.
            const QDateTime when = at.addSecs(3600LL * (pick(6 * 24)));
            h.returns << refund(s, when, methods.at(pick(3)), back);
        }
    };

    // Both ends are included, which makes 61 days.
    const QDate firstDay = lastDay.addDays(-60);
    for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
        const int count = pick(4);
        for (int i = 0; i < count; ++i) {
            addSale(localAt(day, QTime(8 + pick(14), pick(60), pick(60))));
        }
        if (pick(2) == 0) {
            // Amounts run from 100 to 590, and about one expense in five is inactive, which
            // expensesTotal() must skip.
            h.expenses << FixtureExpense{
                100 + 10 * pick(50), localAt(day, QTime(9 + pick(10), 0)), pick(5) != 0, {}};
        }
    }
    // A minute either side of local midnight at the end of the month before `lastDay`'s.
    const QDate monthEnd = QDate(lastDay.year(), lastDay.month(), 1).addDays(-1);
    addSale(localAt(monthEnd, QTime(23, 59)));
    addSale(localAt(monthEnd.addDays(1), QTime(0, 1)));
    h.expenses << FixtureExpense{777, localAt(monthEnd, QTime(23, 59, 30)), true, {}};
    return h;
}

// Sale, sale line and return ids come from the history, so the same history can't be written twice
// without repeating them. Other rows get ids such as batch-00042-pay-1, with counters that run
// across the whole batch.
void SalesStatsTest::write(const ShopHistory& history)
{
    const QString user = userId;
    const QString category = categoryId;
    // The rows without an id of their own in the history are keyed by the batch, so that a
    // test may write several.
    const QString batch = nextId(u"batch"_s) + u'-';
    // Parents are inserted before the rows that refer to them: a sale before its lines and
    // payments, and all sales before the returns.
    await(DatabaseService::instance().transaction([history, user, category, batch](Connection& tx) {
        int payment = 0;
        for (const FixtureSale& s : history.sales) {
            const QString at = dateParam(s.createdAt);
            // The paid amount includes the change, so it matches the cash handed over, while total
            // stays the price of the goods.
            tx.insert(u"sales"_s,
                {{u"id"_s, s.id}, {u"invoice_no"_s, u"INV-"_s + s.id},
                    {u"user_id"_s, s.userId.isEmpty() ? user : s.userId},
                    {u"customer_id"_s, s.customerId ? QVariant(*s.customerId) : QVariant()},
                    {u"status"_s, s.status}, {u"subtotal"_s, s.total}, {u"total"_s, s.total},
                    {u"paid_amount"_s, s.total + s.change}, {u"change_amount"_s, s.change},
                    {u"created_at"_s, at}, {u"updated_at"_s, at}});
            for (const FixtureLine& l : s.lines) {
                tx.insert(u"sale_items"_s,
                    {{u"id"_s, l.id}, {u"sale_id"_s, s.id}, {u"product_id"_s, l.productId},
                        {u"product_name"_s, l.productName}, {u"qty"_s, l.qty}, {u"unit_price"_s, l.unitPrice},
                        {u"cost_price"_s, l.costPrice}, {u"line_total"_s, l.lineTotal}, {u"created_at"_s, at},
                        {u"variant_id"_s, l.variantId ? QVariant(*l.variantId) : QVariant()}});
            }
            for (const auto& [method, amount] : s.payments) {
                tx.insert(u"sale_payments"_s,
                    {{u"id"_s, batch + u"pay-"_s + QString::number(++payment)}, {u"sale_id"_s, s.id},
                        {u"method"_s, method}, {u"amount"_s, amount}, {u"created_at"_s, at}});
            }
        }
        int returnLine = 0;
        for (const FixtureReturn& r : history.returns) {
            const QString at = dateParam(r.createdAt);
            tx.insert(u"returns"_s,
                {{u"id"_s, r.id}, {u"return_no"_s, u"RET-"_s + r.id}, {u"sale_id"_s, r.saleId},
                    {u"user_id"_s, user}, {u"refund_method"_s, r.refundMethod}, {u"subtotal"_s, r.total},
                    {u"total"_s, r.total}, {u"created_at"_s, at}});
            for (const FixtureReturnLine& l : r.lines) {
                // The refunded value is carried by line_total; unit_price is stored as 0.
                tx.insert(u"return_items"_s,
                    {{u"id"_s, batch + u"ri-"_s + QString::number(++returnLine)}, {u"return_id"_s, r.id},
                        {u"sale_item_id"_s, l.saleItemId}, {u"product_id"_s, l.productId}, {u"qty"_s, l.qty},
                        {u"unit_price"_s, 0}, {u"line_total"_s, l.lineTotal}, {u"created_at"_s, at}});
            }
        }
        int expense = 0;
        for (const FixtureExpense& e : history.expenses) {
            const QString at = dateParam(e.paidAt);
            tx.insert(u"expenses"_s,
                {{u"id"_s, batch + u"exp-"_s + QString::number(++expense)},
                    {u"expense_category_id"_s, e.categoryId.isEmpty() ? category : e.categoryId},
                    {u"amount"_s, e.amount}, {u"description"_s, u"Costs"_s}, {u"user_id"_s, user},
                    {u"expense_date"_s, at}, {u"is_active"_s, e.active ? 1 : 0}, {u"created_at"_s, at},
                    {u"updated_at"_s, at}});
        }
    }));
}

namespace oracle {

// Returned sales still count because their refunds are subtracted separately. Leaving them out
// would take the money off twice: a 1000 sale fully returned must give 1000 - 1000 = 0, not -1000.
bool counted(const FixtureSale& sale)
{
    return sale.status == u"completed" || sale.status == u"partially_returned" || sale.status == u"returned";
}

// Both ends are inclusive, and instants are compared, so UTC and local values mix freely.
bool within(const QDateTime& at, const QDateTime& from, const QDateTime& to)
{
    return at >= from && at <= to;
}

// Rounds per line, not per sum: two lines of 0.5 at cost 333 give 167 + 167 = 334, not 333.
qint64 cost(qint64 costPrice, double qty)
{
    return static_cast<qint64>(std::round(static_cast<double>(costPrice) * qty));
}

namespace {

// Searches the whole history, since a return inside the range may belong to a sale before it. The
// pointer refers into `h` and lasts only while `h` is unchanged. Callers use the result directly,
// so each return line must name a sale line in the same history.
const FixtureLine* soldLine(const ShopHistory& h, const QString& saleItemId)
{
    for (const FixtureSale& s : h.sales) {
        for (const FixtureLine& l : s.lines) {
            if (l.id == saleItemId) {
                return &l;
            }
        }
    }
    return nullptr;
}

struct Totals {
    qint64 sales = 0;
    qint64 count = 0;
    qint64 soldCost = 0;
    qint64 refunds = 0;
    qint64 returnedCost = 0;
    qint64 revenue() const { return sales - refunds; }
    // Goods that come back restore their cost. Sales of 1000 with a cost of 600, half of it
    // returned, give 1000 - 600 - 500 + 300 = 200.
    qint64 profit() const { return sales - soldCost - refunds + returnedCost; }
};

// Buckets follow local time, although the history holds UTC. Padding makes text order equal time
// order, which the map in totalsBy() relies on. An hour key has no date, so 07 gathers that hour
// from every day in the range.
QString keyOf(const QDateTime& at, ReportBucket bucket)
{
    const QDateTime local = at.toLocalTime();
    switch (bucket) {
    case ReportBucket::hour:
        return QString::number(local.time().hour()).rightJustified(2, u'0');
    case ReportBucket::month:
        return QString::number(local.date().year()) + u'-'
            + QString::number(local.date().month()).rightJustified(2, u'0');
    case ReportBucket::day:
        break;
    }
    return QString::number(local.date().year()) + u'-'
        + QString::number(local.date().month()).rightJustified(2, u'0') + u'-'
        + QString::number(local.date().day()).rightJustified(2, u'0');
}

// A sale counts in the bucket of its own time and a return in the bucket of the return's time. A
// bucket with returns but no sales therefore has negative revenue.
QMap<QString, Totals> totalsBy(
    const ShopHistory& h, const QDateTime& from, const QDateTime& to, ReportBucket bucket)
{
    QMap<QString, Totals> by;
    for (const FixtureSale& s : h.sales) {
        if (!counted(s) || !within(s.createdAt, from, to)) {
            continue;
        }
        Totals& t = by[keyOf(s.createdAt, bucket)];
        t.sales += s.total;
        t.count += 1;
        for (const FixtureLine& l : s.lines) {
            t.soldCost += cost(l.costPrice, l.qty);
        }
    }
    for (const FixtureReturn& r : h.returns) {
        if (!within(r.createdAt, from, to)) {
            continue;
        }
        Totals& t = by[keyOf(r.createdAt, bucket)];
        t.refunds += r.total;
        for (const FixtureReturnLine& l : r.lines) {
            t.returnedCost += cost(soldLine(h, l.saleItemId)->costPrice, l.qty);
        }
    }
    return by;
}

// Any bucket size would give the same sums, because each sale and return lands in exactly one
// bucket.
Totals overall(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    Totals all;
    for (const Totals& t : totalsBy(h, from, to, ReportBucket::day)) {
        all.sales += t.sales;
        all.count += t.count;
        all.soldCost += t.soldCost;
        all.refunds += t.refunds;
        all.returnedCost += t.returnedCost;
    }
    return all;
}

} // namespace

qint64 netSales(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    return overall(h, from, to).revenue();
}

qint64 profit(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    return overall(h, from, to).profit();
}

qint64 salesCount(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    return overall(h, from, to).count;
}

qint64 expensesTotal(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    qint64 sum = 0;
    for (const FixtureExpense& e : h.expenses) {
        if (e.active && within(e.paidAt, from, to)) {
            sum += e.amount;
        }
    }
    return sum;
}

// Lists every bucket of the range, including those without sales, and sets no limit on its length.
// Hours always give 24 entries; a reversed range of days or months gives none.
QList<SalesBucket> series(
    const ShopHistory& h, const QDateTime& from, const QDateTime& to, ReportBucket bucket)
{
    const QMap<QString, Totals> by = totalsBy(h, from, to, bucket);
    QStringList keys;
    if (bucket == ReportBucket::hour) {
        for (int hour = 0; hour < 24; ++hour) {
            keys << QString::number(hour).rightJustified(2, u'0');
        }
    } else {
        for (QDate d = from.toLocalTime().date(); d <= to.toLocalTime().date(); d = d.addDays(1)) {
            // The loop walks day by day even for months, so the same month key comes up repeatedly
            // and is added only when it changes.
            const QString key = keyOf(QDateTime(d, QTime(12, 0)), bucket);
            if (keys.isEmpty() || keys.last() != key) {
                keys << key;
            }
        }
    }
    QList<SalesBucket> out;
    for (const QString& key : keys) {
        // A key with no entry yields zero totals.
        const Totals t = by.value(key);
        out.append({key, t.revenue(), t.count, t.profit()});
    }
    return out;
}

// Ranks products by sales before returns, cuts the list, and only then subtracts returns and sorts
// again. With a limit of 1, a product that sold 1000 and had 900 refunded is chosen over one that
// sold 500, and its row shows 100. Returns of products without a counted sale in the range don't
// appear.
QList<TopProductRow> topProducts(const ShopHistory& h, const QDateTime& from, const QDateTime& to, int limit)
{
    struct Gross {
        QString id;
        QString name;
        double qty = 0;
        qint64 revenue = 0;
        qint64 profit = 0;
    };
    QMap<QString, Gross> byProduct;
    for (const FixtureSale& s : h.sales) {
        if (!counted(s) || !within(s.createdAt, from, to)) {
            continue;
        }
        for (const FixtureLine& l : s.lines) {
            Gross& g = byProduct[l.productId];
            g.id = l.productId;
            // If a product was sold under several names, the last one in text order is kept,
            // whatever the order of the sales.
            g.name = std::max(g.name, l.productName);
            g.qty += l.qty;
            g.revenue += l.lineTotal;
            g.profit += l.lineTotal - cost(l.costPrice, l.qty);
        }
    }
    QList<Gross> chosen = byProduct.values();
    // The values arrive in product id order and the sort is stable, so equal revenues stay ordered
    // by id.
    std::stable_sort(
        chosen.begin(), chosen.end(), [](const Gross& a, const Gross& b) { return a.revenue > b.revenue; });
    // A limit of 0 or less still gives one row, and nothing above 200 is honoured.
    chosen = chosen.mid(0, std::clamp(limit, 1, 200));
    QList<TopProductRow> rows;
    for (const Gross& g : chosen) {
        TopProductRow row{g.name, g.qty, g.revenue, g.profit};
        for (const FixtureReturn& r : h.returns) {
            if (!within(r.createdAt, from, to)) {
                continue;
            }
            for (const FixtureReturnLine& l : r.lines) {
                if (l.productId == g.id) {
                    row.quantity -= l.qty;
                    row.revenue -= l.lineTotal;
                    row.profit -= l.lineTotal - cost(soldLine(h, l.saleItemId)->costPrice, l.qty);
                }
            }
        }
        rows << row;
    }
    // Subtracting returns can change the order. Rows with equal net revenue keep their order from
    // the first sort.
    std::stable_sort(rows.begin(), rows.end(),
        [](const TopProductRow& a, const TopProductRow& b) { return a.revenue > b.revenue; });
    return rows;
}

// Gives the net movement per method: payments in, less change and refunds. A refund comes off the
// method it was paid back with, which may differ from the sale's, so a result can be negative.
PaymentTotals payments(const ShopHistory& h, const QDateTime& from, const QDateTime& to)
{
    QMap<QString, qint64> by;
    QSet<QString> seen;
    for (const FixtureSale& s : h.sales) {
        if (!counted(s) || !within(s.createdAt, from, to)) {
            continue;
        }
        for (const auto& [method, amount] : s.payments) {
            by[method] += amount;
        }
        // Payments hold the amount handed over, so without this step cash would be too high by the
        // change.
        if (s.change != 0) {
            by[u"cash"_s] -= s.change;
        }
    }
    for (const FixtureReturn& r : h.returns) {
        if (within(r.createdAt, from, to)) {
            by[r.refundMethod] -= r.total;
        }
    }
    PaymentTotals out;
    // Fixes the output order and drops any other method name. A method whose movements cancel out
    // to 0 is still listed, while one with no movement is left out.
    for (const QString& method : {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}) {
        if (by.contains(method)) {
            out.append({method, by.value(method)});
        }
    }
    return out;
}

} // namespace oracle

} // namespace zavod::test

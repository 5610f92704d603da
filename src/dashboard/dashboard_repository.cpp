/*
 * Computes the payment mix of a range and the count of active stock items. The mix is built in one
 * list by three queries over the same bounds: payments are added, then the change given is taken
 * from cash, then refunds are taken from the method they went through. The result is put into a
 * fixed order at the end. The static functions do the work on a connection, and the coroutines of
 * the same names run them through `db().run`.
 */
#include "dashboard/dashboard_repository.h"

#include "core/clock.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QStringList kNamedMethods{u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};

// Keeps one entry per method. A method met for the first time is appended, even with a negative
// amount, as happens when a range has refunds but no payments through it.
void addTo(PaymentTotals& totals, const QString& method, qint64 amount)
{
    for (PaymentTotal& total : totals) {
        if (total.method == method) {
            total.amount += amount;
            return;
        }
    }
    totals.append({method, amount});
}

} // namespace

PaymentTotals DashboardRepository::paymentsByMethod(Connection& c, const QDateTime& from, const QDateTime& to)
{
    const SqlArgs args{dateParam(from), dateParam(to)};
    PaymentTotals met;
    {
        // Returned sales count in full here, because their refunds are subtracted by the third
        // query; leaving them out would take the money off twice.
        Result paid = c.select(u"SELECT sp.method AS method, COALESCE(SUM(sp.amount), 0) AS amount "
                               u"FROM sale_payments sp JOIN sales s ON s.id = sp.sale_id "
                               u"WHERE s.created_at >= ? AND s.created_at <= ? "
                               u"AND s.status IN ('completed', 'partially_returned', 'returned') "
                               u"GROUP BY sp.method"_s,
            args);
        const int method = paid.column(u"method");
        const int amount = paid.column(u"amount");
        while (paid.next()) {
            addTo(met, paid.row().text(method), paid.row().int64(amount));
        }
    }
    {
        // The change handed back came out of the cash taken: the cash kept is the tendered cash
        // less the change, so the methods add up to what was sold.
        Result change = c.select(u"SELECT COALESCE(SUM(change_amount), 0) AS amount FROM sales "
                                 u"WHERE created_at >= ? AND created_at <= ? "
                                 u"AND status IN ('completed', 'partially_returned', 'returned')"_s,
            args);
        // A sale of 80 paid with a 100 note has 100 in payments and 20 in change, which leaves 80
        // as cash. Without any change no entry is added, so a range paid only by card does not
        // gain a cash line of zero.
        const qint64 given = firstIntOrZero(change, u"amount");
        if (given != 0) {
            addTo(met, u"cash"_s, -given);
        }
    }
    {
        // Chosen by the date of the return, not of the sale: a refund today for last month's sale
        // lowers today's figures.
        Result refunded = c.select(u"SELECT refund_method AS method, COALESCE(SUM(total), 0) AS amount "
                                   u"FROM returns WHERE created_at >= ? AND created_at <= ? "
                                   u"GROUP BY refund_method"_s,
            args);
        const int method = refunded.column(u"method");
        const int amount = refunded.column(u"amount");
        while (refunded.next()) {
            addTo(met, refunded.row().text(method), -refunded.row().int64(amount));
        }
    }
    // The named methods come first in their fixed order, then the others in the order they were
    // met. A named method with no entry is left out, not shown as zero.
    PaymentTotals ordered;
    for (const QString& name : kNamedMethods) {
        for (const PaymentTotal& total : met) {
            if (total.method == name) {
                ordered.append(total);
            }
        }
    }
    for (const PaymentTotal& total : met) {
        if (!kNamedMethods.contains(total.method)) {
            ordered.append(total);
        }
    }
    return ordered;
}

int DashboardRepository::countActiveStockItems(Connection& c)
{
    return count(c, u"stock_items"_s, u"is_active = 1"_s);
}

QCoro::Task<PaymentTotals> DashboardRepository::paymentsByMethod(QDateTime from, QDateTime to) const
{
    // The bounds are captured by value, so the work on the database thread holds its own copies.
    co_return co_await db().run([from, to](Connection& c) { return paymentsByMethod(c, from, to); });
}

QCoro::Task<int> DashboardRepository::countActiveStockItems() const
{
    co_return co_await db().run([](Connection& c) { return countActiveStockItems(c); });
}

} // namespace zavod

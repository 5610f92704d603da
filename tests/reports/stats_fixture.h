#pragma once

#include "reports/sales_stats.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod::test {

// The rows of a generated shop history, kept in memory so that a test can work out every figure
// with plain loops and compare it with what the queries give.
struct FixtureLine {
    QString id;
    QString productId;
    QString productName;
    std::optional<QString> variantId;
    double qty = 0;
    qint64 unitPrice = 0;
    qint64 costPrice = 0;
    qint64 lineTotal = 0;
};
struct FixtureSale {
    QString id;
    QString status;
    QDateTime createdAt; // UTC
    qint64 total = 0;
    QList<FixtureLine> lines;
    QList<std::pair<QString, qint64>> payments; // method, amount
    QString userId; // empty: the fixture's user
    std::optional<QString> customerId;
    qint64 change = 0; // handed back out of the cash; the payments hold total + change
};
struct FixtureReturnLine {
    QString saleItemId;
    QString productId;
    double qty = 0;
    qint64 lineTotal = 0;
};
struct FixtureReturn {
    QString id;
    QString saleId;
    QString refundMethod;
    QDateTime createdAt;
    qint64 total = 0;
    QList<FixtureReturnLine> lines;
};
struct FixtureExpense {
    qint64 amount = 0;
    QDateTime paidAt;
    bool active = true;
    QString categoryId; // empty: the fixture's category
};

struct ShopHistory {
    QList<FixtureSale> sales;
    QList<FixtureReturn> returns;
    QList<FixtureExpense> expenses;
};

// A fresh database for the sales statistics, with helpers that write rows straight into the
// tables (sales, lines, payments, returns, expenses, products and variants).
class SalesStatsTest : public UsersTest {
public:
    void SetUp() override;

    // Local time on `day` at `time`, as the UTC instant the rows store.
    static QDateTime localAt(const QDate& day, const QTime& time);

    // A deterministic history of about two months ending on `lastDay`: every sale status,
    // returns on later days, variants, every payment method, refunds by cash, card and credit,
    // expenses active and not, and sales a minute either side of local midnight at a month's end.
    ShopHistory generate(const QDate& lastDay, unsigned seed);
    void write(const ShopHistory& history);

    QString addProduct(const QString& name, qint64 cost, double stock = 10, double lowAt = 0);
    QString addVariant(const QString& productId, const QString& name, double stock, bool active = true);
    // One sale with one line per (product, qty, price) and one payment per method given.
    FixtureSale sale(const QDateTime& at, const QString& status, const QList<FixtureLine>& lines,
        const QList<std::pair<QString, qint64>>& payments = {});
    static FixtureLine line(const QString& productId, double qty, qint64 unitPrice, qint64 costPrice);
    FixtureReturn refund(const FixtureSale& sale, const QDateTime& at, const QString& method,
        const QList<std::pair<int, double>>& lineQuantities);

    QString userId;
    QString categoryId;

private:
    int m_serial = 0;
    QString nextId(const QString& prefix);
};

// The figures worked out from the history rows alone.
namespace oracle {
bool counted(const FixtureSale& sale);
bool within(const QDateTime& at, const QDateTime& from, const QDateTime& to);
qint64 cost(qint64 costPrice, double qty);
qint64 netSales(const ShopHistory& h, const QDateTime& from, const QDateTime& to);
qint64 profit(const ShopHistory& h, const QDateTime& from, const QDateTime& to);
qint64 expensesTotal(const ShopHistory& h, const QDateTime& from, const QDateTime& to);
qint64 salesCount(const ShopHistory& h, const QDateTime& from, const QDateTime& to);
// Day or month buckets listed from the local date of `from` to that of `to`; hours 00..23.
QList<SalesBucket> series(
    const ShopHistory& h, const QDateTime& from, const QDateTime& to, ReportBucket bucket);
QList<TopProductRow> topProducts(const ShopHistory& h, const QDateTime& from, const QDateTime& to, int limit);
PaymentTotals payments(const ShopHistory& h, const QDateTime& from, const QDateTime& to);
} // namespace oracle

} // namespace zavod::test

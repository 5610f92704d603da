/*
 * Checks how sales and returns are read back: filters, paging, ordering and tolerance of unusual
 * stored values. Most tests write bare sale rows straight into the table with chosen times, then
 * compare the invoice numbers that listSales gives, newest first. The later tests go through the
 * real create and return calls, and two of them then alter stored rows by hand to see how the
 * readers cope. Page contents and totals are checked together, because a filter has to act on
 * both.
 */
#include "core/clock.h"
#include "returns_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Gives a UTC time in March 2026. Tests pass rising times so that the newest-first order is fixed.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

class SaleQueryTest : public test::ReturnsTest {
protected:
    // The base set-up runs first, since the customers and the second user are added through its
    // helpers.
    void SetUp() override
    {
        ReturnsTest::SetUp();
        huda = addCustomer(u"Huda"_s);
        rami = addCustomer(u"Rami"_s);
        clerkId = insertRawUser(u"clerk"_s, UserRole::cashier).id;
    }

    // Tests fill this by position, so the order of the fields is part of its use. Only the invoice
    // number has to be given; the rest defaults to a completed sale at 09:00 on the 14th without a
    // customer.
    struct RawSale {
        QString invoiceNo;
        QDateTime createdAt = at(14, 9);
        QString status = u"completed"_s;
        std::optional<QString> customerId{};
        std::optional<QString> userId{};
    };
    // Skips createSale on purpose: no lines, payments or stock movements are written and the
    // amounts are zero, which leaves status, customer, user and time fully in the test's hands.
    // All rows go in within one transaction.
    void insertSales(const QList<RawSale>& sales)
    {
        // A local copy lets the lambda capture plain values instead of the fixture.
        const QString cashier = cashierId;
        test::await(repo.db().transaction([sales, cashier](Connection& tx) {
            for (const RawSale& s : sales) {
                const QString time = dateParam(s.createdAt);
                // A sale that names no user gets the fixture's cashier, so a filter on clerkId
                // finds only the rows that asked for the clerk.
                tx.insert(u"sales"_s,
                    {{u"id"_s, newId()}, {u"invoice_no"_s, s.invoiceNo},
                        {u"user_id"_s, s.userId.value_or(cashier)},
                        {u"customer_id"_s, optionalValue(s.customerId)}, {u"status"_s, s.status},
                        {u"subtotal"_s, 0}, {u"total"_s, 0}, {u"created_at"_s, time},
                        {u"updated_at"_s, time}});
            }
        }));
    }
    // A missing value becomes an invalid QVariant, which stands for NULL in the row.
    static QVariant optionalValue(const std::optional<QString>& value)
    {
        return value ? QVariant(*value) : QVariant();
    }

    PagedResult<Sale> list(const SaleQuery& query, int pageSize = 50, int page = 1)
    {
        return test::await(repo.listSales(query, pageSize, page));
    }
    // Keeps the order of the page. It sees only the first 50 rows, so tests that rely on it must
    // insert no more than that.
    QStringList invoicesOf(const SaleQuery& query)
    {
        QStringList out;
        for (const Sale& sale : list(query).items) {
            out << sale.invoiceNo;
        }
        return out;
    }

    Customer huda;
    Customer rami;
    QString clerkId;
};

TEST_F(SaleQueryTest, InvoiceSearchIsATrimmedCaseBlindPrefix)
{
    // Each row is an hour newer than the one before, so results come in reverse of this list. A%B,
    // A_B and x\y hold characters that are special in LIKE patterns, and AXB is the decoy that
    // would turn up if % or _ acted as a wildcard.
    insertSales({{u"INV-20240101-0001"_s, at(14, 9)}, {u"INV-20240102-0002"_s, at(14, 10)},
        {u"INV-20250101-0003"_s, at(14, 11)}, {u"A%B-1"_s, at(14, 12)}, {u"AXB-1"_s, at(14, 13)},
        {u"A_B-1"_s, at(14, 14)}, {u"ABCDEFGHIJ-1"_s, at(14, 15)}, {u"x\\y-1"_s, at(14, 16)},
        {u"Été-1"_s, at(14, 17)}});
    struct Case {
        std::optional<QString> search;
        QStringList expected; // newest first
    };
    // The full list is expected for a blank, an empty and an absent search alike: none of them
    // filters.
    const QStringList all{u"Été-1"_s, u"x\\y-1"_s, u"ABCDEFGHIJ-1"_s, u"A_B-1"_s, u"AXB-1"_s, u"A%B-1"_s,
        u"INV-20250101-0003"_s, u"INV-20240102-0002"_s, u"INV-20240101-0001"_s};
    // "0001" ends one of the invoice numbers but begins none, so it finds nothing. "  INV-2025 "
    // matches only once its outer spaces are gone.
    const Case cases[] = {
        {u"INV-2024"_s, {u"INV-20240102-0002"_s, u"INV-20240101-0001"_s}},
        {u"  INV-2025 "_s, {u"INV-20250101-0003"_s}},
        {u"0001"_s, {}},
        {u"inv-"_s, {u"INV-20250101-0003"_s, u"INV-20240102-0002"_s, u"INV-20240101-0001"_s}},
        {u"iNv-20240101-0001"_s, {u"INV-20240101-0001"_s}},
        {u"A%"_s, {u"A%B-1"_s}},
        {u"a_"_s, {u"A_B-1"_s}},
        {u"abcdefghij"_s, {u"ABCDEFGHIJ-1"_s}}, // more letters than the ranges spell out
        {u"abcdefghix"_s, {}},
        {u"x\\"_s, {u"x\\y-1"_s}},
        {u"Été"_s, {u"Été-1"_s}},
        {u"été"_s, {}}, // SQLite folds the case of ASCII letters only
        {u"   "_s, all},
        {u""_s, all},
        {std::nullopt, all},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(invoicesOf({.invoiceSearch = c.search}), c.expected)
            << c.search.value_or(u"(none)"_s).toStdString();
        // The total has to follow the same filter as the page, otherwise the pager would offer
        // pages that hold nothing.
        EXPECT_EQ(list({.invoiceSearch = c.search}).total, c.expected.size());
    }
}

// S1 and S5 lie just outside the 14th, at 23:59 the evening before and at midnight after it. S2
// and S4 sit exactly on the 09:00 and 18:00 bounds, and both must be found by the range that ends
// on them.
TEST_F(SaleQueryTest, FiltersCombineAndBoundsAreIncluded)
{
    insertSales({{u"S1"_s, at(13, 23, 59), u"completed"_s, huda.id},
        {u"S2"_s, at(14, 9), u"cancelled"_s, huda.id, clerkId}, {u"S3"_s, at(14, 12), u"returned"_s, rami.id},
        {u"S4"_s, at(14, 18), u"completed"_s, std::nullopt, clerkId}, {u"S5"_s, at(15, 0), u"completed"_s}});
    struct Case {
        const char* name;
        SaleQuery query;
        QStringList expected;
    };
    const Case cases[] = {
        {"none", {}, {u"S5"_s, u"S4"_s, u"S3"_s, u"S2"_s, u"S1"_s}},
        {"status", {.status = u"completed"_s}, {u"S5"_s, u"S4"_s, u"S1"_s}},
        {"customer", {.customerId = huda.id}, {u"S2"_s, u"S1"_s}},
        {"cashier", {.userId = clerkId}, {u"S4"_s, u"S2"_s}},
        {"bounds equal to created_at", {.from = at(14, 9), .to = at(14, 18)}, {u"S4"_s, u"S3"_s, u"S2"_s}},
        {"from only", {.from = at(14, 18)}, {u"S5"_s, u"S4"_s}},
        {"to only", {.to = at(13, 23, 59)}, {u"S1"_s}},
        {"status and customer", {.customerId = huda.id, .status = u"cancelled"_s}, {u"S2"_s}},
        {"cashier and day", {.from = at(14, 0), .to = at(14, 23, 59), .userId = clerkId}, {u"S4"_s, u"S2"_s}},
        {"search and status", {.invoiceSearch = u"s"_s, .status = u"returned"_s}, {u"S3"_s}},
    };
    // The case name goes into the failure message, since the query itself is not printed.
    for (const Case& c : cases) {
        EXPECT_EQ(invoicesOf(c.query), c.expected) << c.name;
        EXPECT_EQ(list(c.query).total, c.expected.size()) << c.name;
    }
}

// Sizes are held between 1 and 200 and the page number is at least 1. A page past the end is not
// pulled back: page 99 stays 99 and is empty, with the total still 205.
TEST_F(SaleQueryTest, PageAndPageSizeAreKeptInRange)
{
    QList<RawSale> sales;
    for (int i = 0; i < 205; ++i) {
        // One second apart and padded to three digits, so P204 is the newest sale and P000 the
        // oldest.
        sales.append({u"P"_s + QString::number(i).rightJustified(3, u'0'), at(14, 9).addSecs(i)});
    }
    insertSales(sales);
    struct Case {
        int pageSize;
        int page;
        int usedSize;
        int usedPage;
        int rows;
        QString first;
    };
    // With 205 rows, a size of 500 becomes 200, and page 2 then skips P204 to P005 and holds the
    // last five, from P004 on. Page 3 at size 10 skips twenty rows and starts at P184.
    const Case cases[] = {
        {10, 0, 10, 1, 10, u"P204"_s},
        {10, -3, 10, 1, 10, u"P204"_s},
        {0, 1, 1, 1, 1, u"P204"_s},
        {500, 1, 200, 1, 200, u"P204"_s},
        {500, 2, 200, 2, 5, u"P004"_s},
        {10, 3, 10, 3, 10, u"P184"_s},
        {10, 99, 10, 99, 0, QString()},
    };
    for (const Case& c : cases) {
        const PagedResult<Sale> page = list({}, c.pageSize, c.page);
        // The result reports the size and page really used, not the ones asked for.
        EXPECT_EQ(page.pageSize, c.usedSize) << c.pageSize << '/' << c.page;
        EXPECT_EQ(page.page, c.usedPage) << c.pageSize << '/' << c.page;
        EXPECT_EQ(page.items.size(), c.rows) << c.pageSize << '/' << c.page;
        EXPECT_EQ(page.total, 205);
        EXPECT_EQ(page.items.isEmpty() ? QString() : page.items.first().invoiceNo, c.first);
    }
}

// Both customers have sales at the same seconds, so a missing customer filter would mix R rows
// into the page and raise the total to 14.
TEST_F(SaleQueryTest, CustomerScreenPagesThroughOneCustomer)
{
    QList<RawSale> sales;
    for (int i = 0; i < 7; ++i) {
        sales.append({u"H"_s + QString::number(i), at(14, 9).addSecs(i), u"completed"_s, huda.id});
        sales.append({u"R"_s + QString::number(i), at(14, 9).addSecs(i), u"completed"_s, rami.id});
    }
    insertSales(sales);

    // Newest first, Huda's seven sales split into H6 to H4, H3 to H1, and H0; the second page of
    // three is the middle group.
    const PagedResult<Sale> second = list({.customerId = huda.id}, 3, 2);

    EXPECT_EQ(second.total, 7);
    // Stops the test here when rows are missing, before they are read by index.
    ASSERT_EQ(second.items.size(), 3);
    EXPECT_EQ(second.items[0].invoiceNo, u"H3"_s);
    EXPECT_EQ(second.items[2].invoiceNo, u"H1"_s);
    EXPECT_TRUE(std::all_of(
        second.items.begin(), second.items.end(), [this](const Sale& s) { return s.customerId == huda.id; }));
}

// Lines written together share the sale's time, so created_at alone cannot order them and the
// order of insertion has to decide.
TEST_F(SaleQueryTest, LinesAndPaymentsOfASaleKeepTheOrderTheyWereWritten)
{
    const Product tea = addProduct(u"Tea"_s, 50, 100);
    QList<SaleItem> lines;
    // Ids that sort the other way round from the writing order.
    for (const QString& id : {u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"a"_s}) {
        // The price rises by one with each line, from 100 to 104, which makes a total of 510.
        SaleItem item = line(tea, 1, 100 + lines.size());
        item.id = id + u"-line"_s;
        lines.append(item);
    }
    test::SaleDraft sale = draft(lines);
    // Card pays 200 and cash the remaining 310. The ids are reversed here too, so sorting by id
    // would swap the payments.
    sale.payments = {payment(u"card"_s, 200), payment(u"cash"_s, sale.sale.total - 200)};
    sale.payments[0].id = u"z-pay"_s;
    sale.payments[1].id = u"a-pay"_s;
    const Sale stored = create(sale);

    QStringList lineIds;
    for (const SaleItem& item : linesOf(stored)) {
        lineIds << item.id;
        // Shows that the times really tie, without which the check of the order would prove
        // little.
        EXPECT_EQ(item.createdAt, stored.createdAt);
    }
    QStringList paymentIds;
    for (const SalePayment& p : test::await(repo.paymentsOfSale(stored.id))) {
        paymentIds << p.id;
    }

    EXPECT_EQ(lineIds, (QStringList{u"e-line"_s, u"d-line"_s, u"c-line"_s, u"b-line"_s, u"a-line"_s}));
    EXPECT_EQ(paymentIds, (QStringList{u"z-pay"_s, u"a-pay"_s}));
    EXPECT_EQ(test::await(repo.getById(stored.id)), stored);
    // An unknown id gives an empty optional, not an exception.
    EXPECT_FALSE(test::await(repo.getById(newId())).has_value());
}

// A sale must stay readable when its add-on text is damaged: the line comes back with no add-ons
// instead of failing the whole read.
TEST_F(SaleQueryTest, StoredLinesWithOddAddOnsReadWithoutThem)
{
    const Product tea = addProduct(u"Tea"_s, 50, 100);
    // Three like lines, one for each case below.
    const Sale stored = create(paidInCash({line(tea, 1, 100), line(tea, 1, 100), line(tea, 1, 100)}));
    const QList<SaleItem> lines = linesOf(stored);
    struct Case {
        QVariant json;
        int addons;
    };
    // Text that is not JSON and a lone object both give no add-ons. The array gives one, even
    // though its entry has neither id nor group.
    const Case cases[] = {
        {u"x{"_s, 0},
        {u"{\"name\":\"Milk\",\"price\":50}"_s, 0},
        {u"[{\"name\":\"Milk\",\"price\":50}]"_s, 1},
    };
    for (int i = 0; i < 3; ++i) {
        const QVariant json = cases[i].json;
        const QString id = lines[i].id;
        // Written straight to the row, since the point is to hold values that creating a sale
        // would not produce. The amount 7.9 tests a real number in a column read as an integer.
        test::await(repo.db().run([json, id](Connection& c) {
            c.update(
                u"sale_items"_s, {{u"addons_json"_s, json}, {u"addons_amount"_s, 7.9}}, u"id = ?"_s, {id});
        }));
    }
    // A file of an older layout may hold NULL where the table now has a default.
    const QString saleId = stored.id;
    // The columns are named one by one so that NULL can take the place of addons_amount, while the
    // record reader still finds every other field under its usual name.
    const QList<SaleItem> read = test::await(repo.db().run([saleId](Connection& c) {
        return c
            .select(
                u"SELECT id, sale_id, product_id, product_name, barcode, qty, unit_price, cost_price,"
                " discount_amount, tax_rate, tax_amount, line_total, returned_qty, created_at, variant_id,"
                " variant_name, addons_json, NULL AS addons_amount FROM sale_items WHERE sale_id = ?"
                " ORDER BY rowid"_s,
                {saleId})
            .all<SaleItem, RecordReader<SaleItem>>();
    }));

    const QList<SaleItem> stored2 = linesOf(stored);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored2[i].addons.size(), cases[i].addons) << cases[i].json.toString().toStdString();
        // The fraction is cut off, not rounded, so 7.9 reads as 7; the NULL read above gives 0.
        EXPECT_EQ(stored2[i].addonsAmount, 7);
        EXPECT_EQ(read[i].addonsAmount, 0);
    }
}

// Two returns belong to the first sale with one of the second sale between them, so a filter by
// sale has to skip the middle row.
TEST_F(SaleQueryTest, ReturnsListBySaleAndTimeAndReadTheirFlags)
{
    const Product tea = addProduct(u"Tea"_s, 50, 100);
    const Sale first = create(paidInCash({line(tea, 4, 100)}));
    const Sale second = create(paidInCash({line(tea, 4, 100)}));
    const SaleItem firstLine = linesOf(first).first();
    const SaleItem secondLine = linesOf(second).first();
    const SaleReturn a = returnGoods(first, {returnOf(firstLine, 1, 100)});
    const SaleReturn b = returnGoods(second, {returnOf(secondLine, 1, 100, false)});
    const SaleReturn c = returnGoods(first, {returnOf(firstLine, 1, 100)});
    const QString itemId = test::await(returnRepo.itemsOfReturn(b.id)).first().id;
    // Stores 2 in a flag column, to show that a value other than 0 and 1 still reads as true.
    test::await(repo.db().run([itemId](Connection& conn) {
        conn.update(u"return_items"_s, {{u"restock"_s, 2}}, u"id = ?"_s, {itemId});
    }));

    const auto ids = [](const PagedResult<SaleReturn>& page) {
        QStringList out;
        for (const SaleReturn& r : page.items) {
            out << r.id;
        }
        return out;
    };
    EXPECT_EQ(ids(test::await(returnRepo.listReturns(50, 1))), (QStringList{c.id, b.id, a.id}));
    EXPECT_EQ(ids(test::await(returnRepo.listReturns(50, 1, first.id))), (QStringList{c.id, a.id}));
    // Using one return's own time for both bounds finds just that return, so both bounds are
    // inclusive and the three times differ.
    EXPECT_EQ(ids(test::await(returnRepo.listReturns(50, 1, std::nullopt, b.createdAt, b.createdAt))),
        (QStringList{b.id}));
    // Size 0 and page 0 are both raised to 1, which leaves the newest return alone.
    EXPECT_EQ(ids(test::await(returnRepo.listReturns(0, 0))), (QStringList{c.id}));
    const QList<SaleReturnItem> items = test::await(returnRepo.itemsOfReturn(b.id));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items.first().restock);
    EXPECT_EQ(items.first().saleItemId, secondLine.id);
}

} // namespace
} // namespace zavod

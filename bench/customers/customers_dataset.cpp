/*
 * Generates customers, their account entries and sales inside one transaction, and keeps the
 * result in a cached file. The entries are drawn first, sorted by time and walked once to build
 * running balances, which the customer rows then take over; sales come last. Ids, balances and
 * entries are tied together by a customer's position in the list. All draws come from one random
 * stream, so adding, removing or moving a draw changes the rows that follow and calls for a new
 * kGeneratorVersion.
 */
#include "customers_dataset.h"

#include "core/clock.h"
#include "core/text_normalize.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "dataset_cache.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Part of the cached file's name: bump it whenever the generated rows change, so that no run
// measures customers of the old rows.
constexpr int kGeneratorVersion = 1;

// The benchmarks search for names beginning with "Sam" and fail on an empty page, so that name has
// to stay in the list.
const QStringList kEnglishFirst = {u"Adam"_s, u"Alice"_s, u"Brian"_s, u"Chloe"_s, u"David"_s, u"Emma"_s,
    u"Frank"_s, u"Grace"_s, u"Henry"_s, u"Isla"_s, u"Jack"_s, u"Karen"_s, u"Liam"_s, u"Mia"_s, u"Noah"_s,
    u"Olivia"_s, u"Peter"_s, u"Quinn"_s, u"Ruby"_s, u"Sam"_s, u"Tara"_s, u"Victor"_s, u"Wendy"_s, u"Zoe"_s};
const QStringList kEnglishLast = {u"Smith"_s, u"Jones"_s, u"Brown"_s, u"Taylor"_s, u"Wilson"_s, u"Evans"_s,
    u"Walker"_s, u"Wright"_s, u"Hall"_s, u"Green"_s, u"Baker"_s, u"Clark"_s, u"Lewis"_s, u"Young"_s};
const QStringList kArabicFirst = {u"محمد"_s, u"أحمد"_s, u"علي"_s, u"فاطمة"_s, u"مريم"_s, u"خالد"_s, u"سارة"_s,
    u"عمر"_s, u"ليلى"_s, u"يوسف"_s, u"نور"_s, u"حسن"_s, u"هدى"_s, u"رامي"_s};
const QStringList kArabicLast = {u"الخطيب"_s, u"العلي"_s, u"حداد"_s, u"النجار"_s, u"الحسيني"_s, u"منصور"_s,
    u"عيسى"_s, u"الزعبي"_s, u"سالم"_s};

// Each digit stands at the index of its value, which phoneOf relies on.
const QString kArabicDigits = u"٠١٢٣٤٥٦٧٨٩"_s;

template <typename R> const QString& pick(R& random, const QStringList& list)
{
    // The list must not be empty, as its size is the divisor. The result refers into the list and
    // is valid as long as the list is.
    return list.at(static_cast<int>(random() % static_cast<unsigned>(list.size())));
}

// A Jordanian mobile number written one of the ways people type it, or none.
QVariant phoneOf(std::mt19937& random)
{
    // One customer in ten has no phone, forms 1 to 4 take a tenth each, and the remaining half
    // falls to the default form.
    const unsigned form = random() % 10;
    if (form == 0) {
        return {};
    }
    // Ten ASCII digits: "07", a digit from 7 to 9, then seven digits padded with zeros. Draws of 9
    // and 12345 give "0790012345", which the forms below cut up by position.
    const QString local
        = u"07%1"_s.arg(7 + random() % 3) + u"%1"_s.arg(random() % 10'000'000, 7, 10, QChar(u'0'));
    switch (form) {
    case 1:
        // Drops the leading 0 for the country code: "0790012345" becomes "+962 790 012 345".
        return u"+962 "_s + local.mid(1, 3) + u' ' + local.mid(4, 3) + u' ' + local.mid(7);
    case 2:
        return local.left(4) + u'-' + local.mid(4, 3) + u'-' + local.mid(7);
    case 3:
        return local;
    case 4: {
        QString arabic;
        for (const QChar c : local) {
            arabic += kArabicDigits.at(c.unicode() - u'0');
        }
        return arabic;
    }
    default:
        return local.left(4) + u' ' + local.mid(4, 3) + u' ' + local.mid(7);
    }
}

// `atMs` counts from the start of the generated period, not from the epoch. `customer` is a
// position in both customerIds and balances.
struct Entry {
    qint64 atMs;
    int customer;
};

} // namespace

CustomersDataset generateCustomersDataset(Connection& c, const CustomersDatasetSize& size)
{
    std::mt19937 random(size.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // Two years of 365 days in milliseconds, 63,072,000,000. The LL on the first factor keeps the
    // whole product in 64 bits; as int it would overflow.
    const qint64 spanMs = 2LL * 365 * 24 * 3600 * 1000;

    CustomersDataset data;
    data.userId = u"bench-user"_s;
    for (int i = 0; i < size.customers; ++i) {
        // The position at the end makes the id unique, as in "cust-0a3f-000012". The random hex
        // digits before it keep the order of ids apart from the order of creation.
        data.customerIds
            << u"cust-%1-%2"_s.arg(random() % 65536, 4, 16, QChar(u'0')).arg(i, 6, 10, QChar(u'0'));
    }
    data.heaviestEntriesId = data.customerIds.at(size.customers / 3);
    data.heaviestSalesId = data.customerIds.at(size.customers / 2);

    // Who each entry belongs to, then all entries in time order, so that accounts interleave as
    // they do in a shop. Beyond the busiest account, low positions are drawn far more often.
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(size.entries));
    // The busiest account gets exactly this many entries, because the loop below leaves it out.
    for (int i = 0; i < size.heaviestEntries; ++i) {
        entries.push_back({static_cast<qint64>(unit(random) * spanMs), size.customers / 3});
    }
    while (static_cast<int>(entries.size()) < size.entries) {
        const double u = unit(random);
        // Squaring pulls the draws towards 0: u = 0.5 gives position 12,499 of 50,000, so about
        // half of these entries go to the first quarter of the customers.
        const int customer = static_cast<int>(u * u * (size.customers - 1));
        if (customer == size.customers / 3) {
            // Draws again without counting, so the total still comes to size.entries.
            continue;
        }
        entries.push_back({static_cast<qint64>(unit(random) * spanMs), customer});
    }
    // The running balances below are only right in time order. Inserting in this order also makes
    // rowids rise with time, which suits the entry page's use of rowid to settle equal times.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.atMs < b.atMs; });

    // One transaction spares a commit for each row, and the deferral below depends on it: SQLite
    // switches defer_foreign_keys off again at every commit.
    c.execute(u"BEGIN"_s);
    // The entries go in before their customers, whose balances they decide: a connection that
    // enforces foreign keys checks them at the commit instead.
    c.execute(u"PRAGMA defer_foreign_keys = ON"_s);
    c.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, "
              "updated_at) VALUES (?, 'bench', 'x', 'Bench User', 'cashier', 1, ?, ?)"_s,
        {data.userId, dateParam(start), dateParam(start)});

    std::vector<qint64> balances(static_cast<size_t>(size.customers), 0);
    const QString insertEntry = u"INSERT INTO customer_transactions (id, customer_id, type, amount, "
                                "balance_after, reference_type, reference_id, notes, user_id, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    int number = 0;
    for (const Entry& entry : entries) {
        qint64& balance = balances[static_cast<size_t>(entry.customer)];
        const unsigned kind = random() % 10;
        QString type;
        qint64 amount = 0;
        QVariant referenceType;
        QVariant notes;
        // Payments need a debt; with none, kinds 0 to 3 fall through to a credit sale. Kind 0 pays
        // everything, the others 0 to 99 percent but at least 1: a balance of 5,000 and a draw of
        // 37 pay 1,850. The balance is never overpaid.
        if (balance > 0 && kind < 4) {
            type = u"payment"_s;
            amount = kind == 0 ? -balance
                               : -std::max<qint64>(1, balance * static_cast<qint64>(random() % 100) / 100);
            notes = u"Credit payment received"_s;
        } else if (kind == 4) {
            type = u"adjustment"_s;
            // From -2,000 to 1,999. The cast comes before the subtraction because the draw is
            // unsigned and would wrap instead of going negative. This is the only kind that can
            // take a balance below zero.
            amount = static_cast<qint64>(random() % 4'000) - 2'000;
            notes = u"Correction"_s;
        } else if (kind == 5 && balance > 0) {
            type = u"return_credit"_s;
            // Between 100 and 3,099, capped at what is owed, so a return can clear the debt but
            // not turn it into credit.
            amount = -std::min<qint64>(balance, 100 + random() % 3'000);
            referenceType = u"return"_s;
            notes = u"Return RET-%1"_s.arg(number);
        } else {
            type = u"credit_sale"_s;
            amount = 100 + random() % 20'000;
            referenceType = u"sale"_s;
            notes = u"Credit sale INV-%1"_s.arg(number);
        }
        // `balance` refers to the customer's slot, so this is both the entry's balance_after and
        // the start of that customer's next entry. The last value left there becomes
        // credit_balance.
        balance += amount;
        const QString when = dateParam(start.addMSecs(entry.atMs));
        // The number is padded to seven digits, enough for a million entries, so ids sort as text
        // in time order. The "doc-" references match no row in sales, which are generated
        // separately below; payments and adjustments have none.
        c.execute(insertEntry,
            {u"tx-%1"_s.arg(number, 7, 10, QChar(u'0')), data.customerIds.at(entry.customer), type, amount,
                balance, referenceType,
                referenceType.isNull() ? QVariant() : QVariant(u"doc-%1"_s.arg(number)), notes, data.userId,
                when});
        ++number;
    }

    const QString insertCustomer = u"INSERT INTO customers (id, name, phone, email, address, credit_balance, "
                                   "credit_limit, loyalty_points, notes, is_active, created_at, updated_at, "
                                   "phone_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    for (int i = 0; i < size.customers; ++i) {
        const bool arabic = random() % 10 < 3;
        const QString name = arabic ? pick(random, kArabicFirst) + u' ' + pick(random, kArabicLast)
                                    : pick(random, kEnglishFirst) + u' ' + pick(random, kEnglishLast);
        const QVariant phone = phoneOf(random);
        // These rows are inserted directly, so phone_key has to be worked out here from the phone
        // as typed. It stays null when there is no phone or phoneKey gives no key.
        const std::optional<QString> key = phone.isNull() ? std::nullopt : phoneKey(phone.toString());
        const QString created = dateParam(start.addMSecs(static_cast<qint64>(unit(random) * spanMs / 4)));
        // The balance comes from the entries already inserted. Limits run from 0 to 200,000 in
        // steps of 50,000, and about one customer in fifty is inactive, which leaves roughly
        // 49,000 of 50,000 in the active listings.
        c.execute(insertCustomer,
            {data.customerIds.at(i), name, phone,
                random() % 4 == 0 ? QVariant(u"c%1@example.com"_s.arg(i)) : QVariant(),
                random() % 3 == 0 ? QVariant(u"Street %1"_s.arg(random() % 500)) : QVariant(),
                balances[static_cast<size_t>(i)], static_cast<qint64>(random() % 5) * 50'000,
                static_cast<qint64>(random() % 400), QVariant(), random() % 50 == 0 ? 0 : 1, created, created,
                key ? QVariant(*key) : QVariant()});
    }

    // Sales: the frequent buyer's many, a few for one customer in ten.
    const QString insertSale = u"INSERT INTO sales (id, invoice_no, customer_id, user_id, status, subtotal, "
                               "discount_amount, tax_amount, total, paid_amount, change_amount, created_at, "
                               "updated_at) VALUES (?, ?, ?, ?, 'completed', ?, 0, 0, ?, ?, 0, ?, ?)"_s;
    // data.sales is both the count and the next sale's number, so it rises only after the insert.
    // Each sale is paid in full with no change. Times are drawn one by one, so sales, unlike
    // entries, are not inserted in time order.
    const auto addSale = [&](const QString& customerId) {
        const qint64 total = 100 + random() % 50'000;
        const QString when = dateParam(start.addMSecs(static_cast<qint64>(unit(random) * spanMs)));
        c.execute(insertSale,
            {u"sale-%1"_s.arg(data.sales, 6, 10, QChar(u'0')),
                u"INV-%1"_s.arg(data.sales, 6, 10, QChar(u'0')), customerId, data.userId, total, total, total,
                when, when});
        ++data.sales;
    };
    for (int i = 0; i < size.heaviestSales; ++i) {
        addSale(data.heaviestSalesId);
    }
    for (int i = 0; i < size.customers; ++i) {
        // The frequent buyer is passed over to keep the count at exactly heaviestSales. Of the
        // others, about one in ten gets 1 to 10 sales.
        if (i != size.customers / 2 && random() % 10 == 0) {
            const unsigned count = 1 + random() % 10;
            for (unsigned s = 0; s < count; ++s) {
                addSale(data.customerIds.at(i));
            }
        }
    }
    // The deferred foreign keys are checked here, so an entry whose customer was not inserted
    // would make the commit fail.
    c.execute(u"COMMIT"_s);
    return data;
}

CachedCustomers cachedCustomersDataset(const CustomersDatasetSize& size)
{
    // Holds the generator version and every field of the size. A field added to
    // CustomersDatasetSize has to be added here too, or two different sizes would share one file.
    const QString key = u"customers-g%1-c%2-e%3-h%4-s%5-seed%6"_s.arg(kGeneratorVersion)
                            .arg(size.customers)
                            .arg(size.entries)
                            .arg(size.heaviestEntries)
                            .arg(size.heaviestSales)
                            .arg(size.seed);
    CachedCustomers customers;
    customers.path = cachedDataset(key, [&size](Connection& c) {
        // The first-run state brings the tables that the generator fills, and the statistics are
        // gathered last so that they describe the finished rows.
        startAsFirstRun(c);
        const auto started = std::chrono::steady_clock::now();
        const CustomersDataset data = generateCustomersDataset(c, size);
        refreshPlannerStatistics(c);
        std::printf("generated the customers in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // These names have to match the ones read back below. Renaming one needs a new generator
        // version, because a kept file would still hold the old name, and Qt reads a missing value
        // as an empty string or 0 without an error.
        return QJsonObject{
            {u"customerIds"_s, QJsonArray::fromStringList(data.customerIds)},
            {u"heaviestEntriesId"_s, data.heaviestEntriesId},
            {u"heaviestSalesId"_s, data.heaviestSalesId},
            {u"userId"_s, data.userId},
            {u"sales"_s, data.sales},
        };
    });
    // Read from the stored facts even right after generating, so a new file and a kept one give
    // their data by the same path.
    const QJsonObject facts = datasetFacts(customers.path);
    CustomersDataset& data = customers.data;
    for (const QJsonValue& id : facts.value(u"customerIds"_s).toArray()) {
        data.customerIds << id.toString();
    }
    data.heaviestEntriesId = facts.value(u"heaviestEntriesId"_s).toString();
    data.heaviestSalesId = facts.value(u"heaviestSalesId"_s).toString();
    data.userId = facts.value(u"userId"_s).toString();
    data.sales = facts.value(u"sales"_s).toInt();
    return customers;
}

} // namespace zavod::bench

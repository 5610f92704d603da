/*
 * Builds the SQLite database that the shift benchmarks read and keeps it in the temporary folder,
 * so that later runs reuse it. The entry function works out the path and the ids its callers need,
 * returns at once when the file exists, and otherwise creates the schema and fills it in one
 * transaction. The rows go in parents first: users and categories, shifts, sales with their
 * payments, returns, then expenses. Shifts and sales already written are also held in memory,
 * where later steps pick their owners from them. One seeded generator feeds the draws in a fixed
 * order, so an added or moved draw changes the rows after it.
 */
#include "shift_bench_data.h"

#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Also part of the cached file's name, so another seed builds a file of its own.
constexpr unsigned kSeed = 20261216;
// Raised whenever the generated rows change, so that an older cached file is not reused.
constexpr int kGeneratorVersion = 1;
// Whole-number division: a remainder would be dropped, and fewer than kShifts shifts written.
constexpr int kShiftsPerUser = ShiftBenchData::kShifts / ShiftBenchData::kUsers;

// The entry function calls this again to name users without opening the database, so both uses
// must go on giving the same text. User 3 is "bench-user-03".
QString userId(int user)
{
    return u"bench-user-%1"_s.arg(user, 2, 10, QChar(u'0'));
}

// Shift k of a user is that user's k-th in time; the last one is still open.
QString shiftId(int user, int k)
{
    // User 3's shift 7 is "bench-shift-03-007".
    return u"bench-shift-%1-%2"_s.arg(user, 2, 10, QChar(u'0')).arg(k, 3, 10, QChar(u'0'));
}

// One prepared statement that writes, bound by position and stepped once per row.
class Statement {
public:
    // The connection is borrowed and must outlive the statement. When preparing fails the
    // destructor does not run, but SQLite has then left m_stmt null, so nothing leaks.
    Statement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the next position and returns the statement, so calls must follow the order of the
    // question marks in the SQL. SQLite counts parameters from 1, hence the increment before use.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // returns.
    Statement& text(const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(
            m_stmt, ++m_index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(qint64 value)
    {
        sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    Statement& null()
    {
        sqlite3_bind_null(m_stmt, ++m_index);
        return *this;
    }
    // Writes the row bound so far and makes the statement ready for the next one. A row may be
    // bound over several chains, since the position goes back to zero only here. Clearing the
    // bindings keeps a value of the last row from reaching the next.
    void run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_index = 0;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

// What sales and expenses need to know of the shift they are put in.
struct GeneratedShift {
    QString id;
    QString user;
    QDateTime openedAt;
};

void generate(sqlite3* db)
{
    std::mt19937 random(kSeed);
    // Both ends are included: between(-2000, 2000) takes the draw modulo 4001, giving 0 to 4000,
    // and adds -2000.
    auto between = [&random](qint64 low, qint64 high) {
        return low + static_cast<qint64>(random() % static_cast<quint64>(high - low + 1));
    };
    // Timestamps written here count from this fixed instant and not from the clock, so the rows do
    // not depend on the day they are generated.
    const QDateTime start(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC);
    const QString created = dateParam(start);

    Statement user(db,
        "INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, 'cashier', 1, ?, ?)");
    for (int u = 0; u < ShiftBenchData::kUsers; ++u) {
        user.text(userId(u))
            .text(u"bench_cashier_%1"_s.arg(u))
            .text(u"$2a$10$"_s + QString(53, u'A'))
            .text(u"Cashier %1"_s.arg(u))
            .text(created)
            .text(created)
            .run();
    }
    Statement category(db,
        "INSERT INTO expense_categories (id, name, is_active, created_at, updated_at) VALUES (?, ?, 1, ?, "
        "?)");
    for (int i = 0; i < 5; ++i) {
        category.text(u"bench-category-%1"_s.arg(i))
            .text(u"Category %1"_s.arg(i))
            .text(created)
            .text(created)
            .run();
    }

    // Shifts in the order they were opened: day by day, the cashiers at staggered times.
    Statement shift(db,
        "INSERT INTO shifts (id, user_id, status, opened_at, closed_at, opening_cash, expected_cash, "
        "closing_cash, cash_difference, closing_notes, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<GeneratedShift> shifts;
    shifts.reserve(ShiftBenchData::kShifts);
    for (int k = 0; k < kShiftsPerUser; ++k) {
        for (int u = 0; u < ShiftBenchData::kUsers; ++u) {
            // Minutes after 07:00, kept below 480: user 1 opens at 07:37, and no one later than
            // 14:59. With shifts of eight hours the latest closing is 22:59, so one user's shifts
            // never overlap.
            const QDateTime opened = start.addDays(k).addSecs(60 * ((u * 37) % 480));
            const QString openedText = dateParam(opened);
            const qint64 openingCash = between(0, 200) * 100;
            shift.text(shiftId(u, k)).text(userId(u));
            if (k == kShiftsPerUser - 1) {
                // An open shift has no closing time, expected or counted cash, difference or
                // notes, so those five columns stay null.
                shift.text(u"open"_s)
                    .text(openedText)
                    .null()
                    .integer(openingCash)
                    .null()
                    .null()
                    .null()
                    .null();
                shift.text(openedText).text(openedText).run();
            } else {
                const QString closed = dateParam(opened.addSecs(8 * 3600));
                // The difference is counted minus expected, negative when cash is short. Opening
                // cash 10,000 and a draw of 250,000 expect 260,000; a count of 259,500 stores
                // -500.
                const qint64 expected = openingCash + between(0, 500'000);
                const qint64 counted = expected + between(-2'000, 2'000);
                shift.text(u"closed"_s).text(openedText).text(closed).integer(openingCash).integer(expected);
                shift.integer(counted).integer(counted - expected);
                if (random() % 10 == 0) {
                    shift.text(u"recount at handover"_s);
                } else {
                    shift.null();
                }
                shift.text(openedText).text(closed).run();
            }
            shifts.push_back({shiftId(u, k), userId(u), opened});
        }
    }
    // The last pass of the outer loop added one shift per user in user order, so the first of
    // those last kUsers entries is user 0's.
    const size_t bigIndex = shifts.size() - ShiftBenchData::kUsers; // user 0's open shift
    const GeneratedShift big = shifts[bigIndex];
    // Any shift but the big one, whose rows are counted out exactly.
    auto anyOtherShift = [&]() -> const GeneratedShift& {
        // Starting at the excluded index forces at least one draw, and hitting it again draws once
        // more. This needs more than one shift to end. The returned reference stays valid because
        // the vector no longer grows.
        size_t index = bigIndex;
        while (index == bigIndex) {
            index = static_cast<size_t>(random() % shifts.size());
        }
        return shifts[index];
    };

    Statement sale(db,
        "INSERT INTO sales (id, invoice_no, user_id, shift_id, status, subtotal, discount_amount, total, "
        "paid_amount, change_amount, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)");
    Statement payment(
        db, "INSERT INTO sale_payments (id, sale_id, method, amount, created_at) VALUES (?, ?, ?, ?, ?)");
    struct GeneratedSale {
        QString id;
        QString shiftId;
        QString userId;
        qint64 total;
        bool cancelled;
        QDateTime at;
    };
    std::vector<GeneratedSale> sales;
    sales.reserve(ShiftBenchData::kSales);
    int payments = 0;
    for (int i = 0; i < ShiftBenchData::kSales; ++i) {
        // The first kBigShiftSales sales go to the big shift and the rest are spread over the
        // others, so insertion order is not time order.
        const GeneratedShift& owner = i < ShiftBenchData::kBigShiftSales ? big : anyOtherShift();
        const QString id = u"bench-sale-%1"_s.arg(i, 6, 10, QChar(u'0'));
        // The -1 keeps the sale before the end of the shift's eight hours.
        const QDateTime at = owner.openedAt.addSecs(between(0, 8 * 3600 - 1));
        const QString atText = dateParam(at);
        const qint64 total = between(4, 2'000) * 25;
        const bool cancelled = random() % 20 == 0;
        // Six in ten sales are paid in cash, three by card and one by both.
        const unsigned kind = random() % 10;
        qint64 change = 0;
        QList<std::pair<QString, qint64>> paid;
        if (kind < 6) {
            // The cash payment is what was handed over, change included: a total of 12,500 with
            // 1,000 change stores a payment and paid amount of 13,500. Net cash is therefore the
            // payment less change_amount.
            change = between(0, 4) * 500;
            paid = {{u"cash"_s, total + change}};
        } else if (kind < 9) {
            paid = {{u"card"_s, total}};
        } else {
            // The two parts add up to the total: 3,000 cash of 10,000 leaves 7,000 on card. Cash
            // may take it all, which leaves a card payment of 0.
            const qint64 cash = between(1, total);
            paid = {{u"cash"_s, cash}, {u"card"_s, total - cash}};
        }
        qint64 paidAmount = 0;
        for (const auto& p : paid) {
            paidAmount += p.second;
        }
        // Subtotal and total are the same value because the discount is fixed at 0. The number at
        // the end of the invoice runs over the whole set, not per day, which keeps invoices
        // unique.
        sale.text(id)
            .text(u"INV-%1-%2"_s.arg(at.toString(u"yyyyMMdd"_s)).arg(i, 6, 10, QChar(u'0')))
            .text(owner.user)
            .text(owner.id)
            .text(cancelled ? u"cancelled"_s : u"completed"_s)
            .integer(total)
            .integer(total)
            .integer(paidAmount)
            .integer(change)
            .text(atText)
            .text(atText)
            .run();
        for (const auto& [method, amount] : paid) {
            payment.text(u"bench-pay-%1"_s.arg(++payments, 7, 10, QChar(u'0')))
                .text(id)
                .text(method)
                .integer(amount)
                .text(atText)
                .run();
        }
        sales.push_back({id, owner.id, owner.user, total, cancelled, at});
    }

    Statement refund(db,
        "INSERT INTO returns (id, return_no, sale_id, user_id, shift_id, refund_method, subtotal, total, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement markReturned(db, "UPDATE sales SET status = 'partially_returned' WHERE id = ?");
    const QString methods[] = {u"cash"_s, u"card"_s, u"credit"_s};
    for (int i = 0; i < ShiftBenchData::kReturns; ++i) {
        const GeneratedSale* returned = nullptr;
        // Draws until a sale that is not cancelled comes up, so the status update below never
        // overwrites a cancelled one. The same sale may be drawn for more than one return.
        while (!returned || returned->cancelled) {
            returned = &sales[static_cast<size_t>(random() % sales.size())];
        }
        const qint64 amount = between(1, returned->total);
        const QString at = dateParam(returned->at.addSecs(600));
        refund.text(u"bench-return-%1"_s.arg(i, 4, 10, QChar(u'0')))
            .text(u"RET-%1-%2"_s.arg(returned->at.toString(u"yyyyMMdd"_s)).arg(i, 4, 10, QChar(u'0')))
            .text(returned->id)
            .text(returned->userId)
            .text(returned->shiftId)
            .text(methods[random() % 3])
            .integer(amount)
            .integer(amount)
            .text(at)
            .run();
        markReturned.text(returned->id).run();
    }

    // Cash expenses are tied to a shift; card ones only seldom (an expense edited after entry).
    Statement expense(db,
        "INSERT INTO expenses (id, expense_category_id, amount, description, payment_method, user_id, "
        "shift_id, "
        "expense_date, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < ShiftBenchData::kExpenses; ++i) {
        // The first ten expenses belong to the big shift's user and time; whether they carry its
        // id is decided below.
        const GeneratedShift& owner = i < 10 ? big : anyOtherShift();
        const bool cash = random() % 10 < 7;
        const QString at = dateParam(owner.openedAt.addSecs(between(0, 8 * 3600 - 1)));
        expense.text(u"bench-expense-%1"_s.arg(i, 5, 10, QChar(u'0')))
            .text(u"bench-category-%1"_s.arg(random() % 5))
            .integer(between(1, 500) * 100)
            .text(u"Supplies"_s)
            .text(cash ? u"cash"_s : u"card"_s)
            .text(owner.user);
        // The second draw happens only for card expenses, one in ten of which keeps the shift id.
        // The user is set either way.
        if (cash || random() % 10 == 0) {
            expense.text(owner.id);
        } else {
            expense.null();
        }
        // About one expense in twenty is written as inactive, so a query that ignores is_active
        // gets other sums.
        expense.text(at).integer(random() % 20 == 0 ? 0 : 1).text(at).text(at).run();
    }
}

} // namespace

// Returns the path and ids of the database, building the file first if it is absent. The ids come
// from the same helpers that generate uses, so a cached file need not be opened. An existing file
// is taken as it is, which is why its name carries the schema version, generator version and seed.
ShiftBenchData shiftBenchDatabase()
{
    ShiftBenchData data;
    data.path = QDir::temp().filePath(
        u"zavod-shifts-bench-s%1-g%2-%3.db"_s.arg(kSchemaVersion).arg(kGeneratorVersion).arg(kSeed));
    for (int u = 0; u < ShiftBenchData::kUsers; ++u) {
        data.userIds << userId(u);
    }
    data.bigShiftId = shiftId(0, kShiftsPerUser - 1);
    data.bigShiftUserId = userId(0);
    if (QFile::exists(data.path)) {
        return data;
    }
    // Built under a name of its own and renamed when complete, so an interrupted run leaves no
    // half-made file for the next one to trust.
    const QString partial = data.path + u".part-"_s + QString::number(QCoreApplication::applicationPid());
    QFile::remove(partial);
    {
        // The inner scope finalizes the statements and closes the connection before the file is
        // renamed.
        Connection c(partial);
        // SQLite ignores this setting inside a transaction, so it has to come before BEGIN.
        c.execute(u"PRAGMA foreign_keys = ON"_s);
        // A file that is thrown away when the run breaks off needs no journal; the index pages
        // of 600,000 rows stay in memory instead of spilling while the transaction runs.
        c.execute(u"PRAGMA journal_mode = OFF"_s);
        c.execute(u"PRAGMA synchronous = OFF"_s);
        // A negative size counts KiB, so this allows 512 MiB.
        c.execute(u"PRAGMA cache_size = -524288"_s);
        c.execute(u"BEGIN"_s);
        createSchema(c);
        generate(c.raw().getHandle());
        c.execute(u"COMMIT"_s);
    }
    // QFile::rename does not replace an existing file. If another process finished first, the
    // rename fails but its file has the same rows and is used; the partial one is then removed
    // below. Only when neither file is in place is it an error.
    if (!QFile::rename(partial, data.path) && !QFile::exists(data.path)) {
        QFile::remove(partial);
        throw std::runtime_error("cannot keep the generated database at " + data.path.toStdString());
    }
    QFile::remove(partial);
    return data;
}

} // namespace zavod::bench

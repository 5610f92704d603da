/*
 * Fills the database in one transaction: the user first, then the categories, then the expenses
 * that carry the ids of both. The random choices come from one engine in a fixed sequence, so
 * adding, removing or moving a draw changes every later row for the same seed. Active expenses are
 * tallied by month as they are written, and the tally picks the month returned to the caller.
 */
#include "expense_generator.h"

#include "core/clock.h"
#include "data/connection.h"

#include <QDateTime>
#include <QHash>

#include <random>

namespace zavod {

using namespace Qt::StringLiterals;

GeneratedExpenses generateExpenses(Connection& c, int expenses, int categories, unsigned seed)
{
    // The C++ standard fixes this engine's number sequence, and the plain `%` picks below keep the
    // rows independent of the library's own distributions.
    std::mt19937 random(seed);
    static const QStringList words{u"Taxi"_s, u"Office"_s, u"paper"_s, u"rent"_s, u"water"_s, u"fuel"_s,
        u"repair"_s, u"cleaning"_s, u"أحمد"_s, u"إيجار"_s, u"مَكتب"_s, u"ورق"_s, u"كهرباء"_s, u"صيانة"_s,
        u"مدرسة"_s, u"نقل"_s, u"آلة"_s, u"قهوة"_s, u"على"_s, u"شاي"_s};
    static const QString methods[] = {u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
    const QString stamp = u"2024-01-01T00:00:00.000Z"_s;

    GeneratedExpenses out;
    out.userId = u"bench-user"_s;
    // SQLite refuses a BEGIN inside an open transaction, so the caller must not have one running
    // on `c`.
    c.execute(u"BEGIN"_s);
    c.insert(u"users"_s,
        {{u"id"_s, out.userId}, {u"username"_s, u"bench"_s},
            {u"password_hash"_s, u"$2a$10$"_s + QString(53, u'A')}, {u"full_name"_s, u"Bench User"_s},
            {u"role"_s, u"owner"_s}, {u"is_active"_s, 1}, {u"created_at"_s, stamp},
            {u"updated_at"_s, stamp}});
    for (int i = 0; i < categories; ++i) {
        const QString id = u"cat-%1"_s.arg(i, 3, 10, QChar(u'0'));
        out.categoryIds << id;
        const QString name = (i % 2 ? u"فئة %1"_s : u"Category %1"_s).arg(i);
        // Every tenth category is inactive: with 40 categories these are cat-009, cat-019, cat-029
        // and cat-039. Expenses may still point at them.
        c.insert(u"expense_categories"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"is_active"_s, i % 10 == 9 ? 0 : 1},
                {u"created_at"_s, stamp}, {u"updated_at"_s, stamp}});
    }
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 spanMs = start.msecsTo(QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
    QHash<QDate, int> perMonth;
    for (int i = 0; i < expenses; ++i) {
        // Later months carry more expenses, as a growing business does.
        const qint64 a = static_cast<qint64>(random() % static_cast<quint64>(spanMs));
        const qint64 b = static_cast<qint64>(random() % static_cast<quint64>(spanMs));
        const QDateTime paid = start.addMSecs(std::max(a, b));
        const QDate month(paid.date().year(), paid.date().month(), 1);
        QString description = words.at(static_cast<int>(random() % words.size()));
        // Adds zero to three words to the first, so a description has one to four, and a word may
        // repeat.
        for (int w = static_cast<int>(random() % 4); w > 0; --w) {
            description += u' ' + words.at(static_cast<int>(random() % words.size()));
        }
        const bool active = random() % 20 != 0;
        if (active) {
            ++perMonth[month];
        }
        const QString method = methods[random() % 4];
        const QString created = dateParam(paid);
        // Braced values are evaluated left to right, so the draws run category, amount, receipt.
        // The receipt takes a second draw only when the first is not a multiple of three.
        // `categories` must be above zero here, since it is the divisor.
        c.insert(u"expenses"_s,
            {
                {u"id"_s, u"exp-%1"_s.arg(i, 6, 10, QChar(u'0'))},
                {u"expense_category_id"_s, out.categoryIds.at(static_cast<int>(random() % categories))},
                {u"amount"_s, 100 + static_cast<qint64>(random() % 500'000)},
                {u"description"_s, description},
                {u"payment_method"_s, method},
                {u"user_id"_s, out.userId},
                {u"shift_id"_s, QVariant()},
                {u"expense_date"_s, created},
                {u"receipt_ref"_s, random() % 3 ? QVariant(u"R-%1"_s.arg(random() % 100'000)) : QVariant()},
                {u"is_active"_s, active ? 1 : 0},
                {u"created_at"_s, created},
                {u"updated_at"_s, created},
            });
    }
    c.execute(u"COMMIT"_s);
    int most = -1;
    for (auto it = perMonth.cbegin(); it != perMonth.cend(); ++it) {
        // Hash order is not fixed, so a tie goes to the earlier month. With no active expense the
        // loop never runs and the month stays a null date.
        if (it.value() > most || (it.value() == most && it.key() < out.busiestMonth)) {
            most = it.value();
            out.busiestMonth = it.key();
        }
    }
    return out;
}

} // namespace zavod

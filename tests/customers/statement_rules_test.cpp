/*
 * Pins down the rules behind customer statements and sales history without a database or a window:
 * which entries fall in a period, how files and print jobs are named, what a row's reference says
 * and how the date picker keeps its range valid. Most tests are tables of inputs and expected
 * results. The ledger walk is also run on random ledgers, where its result is compared with a
 * separate, simpler calculation. Times are built as local wall-clock values, because the period is
 * made of whole local days.
 */
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_labels.h"
#include "customers/customer_statement_dialog_state.h"
#include "customers/statement_ledger.h"
#include "customers/statement_names.h"
#include "sales/sale_item.h"
#include "support/table_cases.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Local wall-clock times: the suite also runs in a zone with daylight saving.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

CustomerTransaction entry(const QDateTime& at, qint64 amount, qint64 balanceAfter)
{
    CustomerTransaction e;
    // Time and balance together form the id, so entries at the same moment still get different ids
    // when their balances differ.
    e.id = u"e"_s + QString::number(at.toMSecsSinceEpoch()) + u'_' + QString::number(balanceAfter);
    e.type = u"adjustment"_s;
    e.amount = amount;
    e.balanceAfter = balanceAfter;
    e.createdAt = at.toUTC();
    return e;
}

// The period of a statement the way the job takes it: whole local days.
StatementLedger walk(const QList<CustomerTransaction>& entries, const QDateTime& from, const QDateTime& to)
{
    return walkStatementLedger(entries, startOfDay(from), endOfDay(to));
}

class StatementRulesTest : public ::testing::Test {
protected:
    // Several expected labels are written out in English, so the application-wide language is
    // fixed first.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(StatementRulesTest, WalkTakesWholeLocalDaysAndTheBalancesAroundThem)
{
    // From 10 March to 12 March, chosen at odd times of day: the days count whole.
    const QDateTime from = local(2026, 3, 10, 15, 20);
    const QDateTime to = local(2026, 3, 12, 8, 5);
    struct Case {
        const char* name;
        QList<CustomerTransaction> entries;
        qint64 opening;
        qint64 closing;
        int inPeriod;
    };
    // The period runs from 10 March 00:00 to 12 March 23:59:59.999. The opening balance is the one
    // left by the last entry before it, and the closing balance the one left by the last entry up
    // to its end. In "later ones change nothing" that is 400 and 500, and the 1500 of 13 March is
    // ignored. Where nothing falls inside, both are the same, as with 300 in "only before".
    const std::vector<Case> cases{
        {"no entries", {}, 0, 0, 0},
        {"only before",
            {entry(local(2026, 3, 1), 500, 500), entry(local(2026, 3, 9, 23, 59, 59, 999), -200, 300)}, 300,
            300, 0},
        {"later ones change nothing",
            {entry(local(2026, 3, 9), 400, 400), entry(local(2026, 3, 11, 12), 100, 500),
                entry(local(2026, 3, 13, 0, 0, 0, 0), 1000, 1500)},
            400, 500, 1},
        {"first and last millisecond in",
            {entry(local(2026, 3, 10, 0, 0, 0, 0), 100, 100),
                entry(local(2026, 3, 12, 23, 59, 59, 999), 50, 150)},
            0, 150, 2},
        {"a millisecond outside each end",
            {entry(local(2026, 3, 9, 23, 59, 59, 999), 100, 100),
                entry(local(2026, 3, 13, 0, 0, 0, 0), 50, 150)},
            100, 100, 0},
    };
    for (const Case& c : cases) {
        const StatementLedger ledger = walk(c.entries, from, to);
        EXPECT_EQ(ledger.opening, c.opening) << c.name;
        EXPECT_EQ(ledger.closing, c.closing) << c.name;
        EXPECT_EQ(ledger.entries.size(), c.inPeriod) << c.name;
    }
}

TEST_F(StatementRulesTest, OpeningPlusThePeriodsAmountsIsTheClosingBalance)
{
    // A fixed seed gives the same ledgers on every run, so a failing round can be repeated by its
    // number.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 200; ++round) {
        QList<CustomerTransaction> ledger;
        qint64 balance = 0;
        QDateTime at = local(2026, 1, 1, 9);
        const int count = random.bounded(0, 40);
        for (int i = 0; i < count; ++i) {
            // Some entries share a time; time moves by up to three days.
            at = at.addSecs(random.bounded(0, 3 * 24 * 3600));
            const qint64 amount = random.bounded(-5000, 5000);
            balance += amount;
            ledger.append(entry(at, amount, balance));
        }
        const QDateTime from = local(2026, 1, 1).addDays(random.bounded(0, 60));
        // Up to 29 days and less than one more day are added to from, so the period is never
        // reversed and often ends in the middle of a day.
        const QDateTime to = from.addDays(random.bounded(0, 30)).addSecs(random.bounded(0, 86400));
        const StatementLedger result = walk(ledger, from, to);

        qint64 sum = 0;
        for (const CustomerTransaction& e : result.entries) {
            sum += e.amount;
        }
        // Works out the closing balance without the walk: each entry up to the end of the last day
        // overwrites the value, so the latest one remains. It stays 0 when no entry is that early.
        qint64 lastUpToEnd = 0;
        for (const CustomerTransaction& e : ledger) {
            if (e.createdAt <= endOfDay(to)) {
                lastUpToEnd = e.balanceAfter;
            }
        }
        ASSERT_EQ(result.opening + sum, result.closing) << "round " << round;
        ASSERT_EQ(result.closing, lastUpToEnd) << "round " << round;
    }
}

TEST_F(StatementRulesTest, NamePartsKeepAsciiLettersDigitsAndJoinWords)
{
    // Spaces at the ends go first, other characters are then dropped, and each remaining run of
    // spaces becomes one underscore. That is why a star before Ali leaves "_Ali", and why " & "
    // shrinks to a single underscore. The fallback "customer" is used when nothing is left; two
    // Arabic words still leave the underscore between them, so they do not reach it.
    const std::pair<QString, QString> cases[] = {
        {u"  Ali  Hassan "_s, u"Ali_Hassan"_s},
        {u"\u0639\u0644\u064A"_s, u"customer"_s}, // one Arabic word
        {u"\u0639\u0644\u064A \u062D\u0633\u0646"_s, u"_"_s}, // two Arabic words
        {u"\u2605 Ali"_s, u"_Ali"_s},
        {u"O'Brien & Sons-2"_s, u"OBrien_Sons-2"_s},
        {u"   "_s, u"customer"_s},
    };
    test::expectEach([](const QString& name) { return safeFileNamePart(name); }, cases);
}

TEST_F(StatementRulesTest, FileAndJobNamesCarryTheNamePartAndTheLocalDayOfMaking)
{
    // Half an hour before midnight, the UTC date is already the 17th in zones west of Greenwich,
    // so a name built from the UTC day would fail there.
    const QDateTime madeAt = local(2026, 12, 16, 23, 30);
    EXPECT_EQ(statementFileName(u"  Ali  Hassan "_s, madeAt), u"statement_Ali_Hassan_20261216.pdf"_s);
    EXPECT_EQ(statementFileName(u"\u0639\u0644\u064A"_s, madeAt), u"statement_customer_20261216.pdf"_s);
    EXPECT_EQ(statementJobName(u"  Ali  Hassan "_s), u"Statement-Ali_Hassan"_s);
    EXPECT_EQ(statementJobName(u"\u0639\u0644\u064A"_s), u"Statement-customer"_s);
    // Given the same moment in UTC, the function must still convert it to the local day.
    EXPECT_EQ(formatDateCompact(madeAt.toUTC()), u"20261216"_s);
}

TEST_F(StatementRulesTest, ReferenceTextPrefersNotesThenTheReference)
{
    struct Case {
        std::optional<QString> notes, type, id;
        QString expected;
    };
    // Notes win when they hold more than spaces, and are trimmed. Blank or missing notes fall back
    // to the reference type, followed by the id if there is one, and with neither a dash is shown.
    const Case cases[] = {
        {u"  Paid at the door "_s, u"sale"_s, u"S-1"_s, u"Paid at the door"_s},
        {u"   "_s, std::nullopt, std::nullopt, u"\u2014"_s},
        {std::nullopt, u"sale"_s, u"S-1"_s, u"sale S-1"_s},
        {u""_s, u"return"_s, std::nullopt, u"return"_s},
    };
    for (const Case& c : cases) {
        CustomerTransaction e;
        e.notes = c.notes;
        e.referenceType = c.type;
        e.referenceId = c.id;
        EXPECT_EQ(statementReferenceText(e), c.expected) << c.expected.toStdString();
    }
}

TEST_F(StatementRulesTest, PickedDatesNeverLeaveThePeriodOutOfOrder)
{
    const QDateTime now = local(2026, 3, 14, 9, 30);
    CustomerStatementDialogState state(now);
    // The period starts out as the current month so far: from is midnight on the 1st, while to
    // keeps the exact time of now. Picked dates, by contrast, are expected at midnight.
    EXPECT_EQ(state.from(), local(2026, 3, 1));
    EXPECT_EQ(state.to(), now);

    state.pickFrom(QDate(2026, 4, 2)); // after to: to follows
    EXPECT_EQ(state.from(), local(2026, 4, 2));
    EXPECT_EQ(state.to(), local(2026, 4, 2));
    state.pickTo(QDate(2026, 2, 1)); // before from: from follows
    EXPECT_EQ(state.from(), local(2026, 2, 1));
    EXPECT_EQ(state.to(), local(2026, 2, 1));
    // 20 February is after from, so this pick moves one end and leaves the other alone.
    state.pickTo(QDate(2026, 2, 20));
    EXPECT_EQ(state.from(), local(2026, 2, 1));

    // While busy, picks are ignored, so the period cannot change under a running job.
    state.setBusy(true);
    state.pickFrom(QDate(2026, 1, 5));
    state.pickTo(QDate(2026, 1, 6));
    EXPECT_EQ(state.from(), local(2026, 2, 1));
    EXPECT_EQ(state.to(), local(2026, 2, 20));
}

TEST_F(StatementRulesTest, HistoryLabelsOfStatusesAndLines)
{
    // Three statuses have labels of their own; everything else, held and unknown values included,
    // reads as completed.
    const std::pair<QString, QString> statuses[] = {
        {u"cancelled"_s, trKey(u"salesHistory.statusVoided"_s)},
        {u"returned"_s, trKey(u"salesHistory.statusReturned"_s)},
        {u"partially_returned"_s, trKey(u"salesHistory.statusPartlyReturned"_s)},
        {u"completed"_s, trKey(u"salesHistory.statusCompleted"_s)},
        {u"held"_s, trKey(u"salesHistory.statusCompleted"_s)},
        {u"something_new"_s, trKey(u"salesHistory.statusCompleted"_s)},
    };
    test::expectEach([](const QString& status) { return historySaleStatusLabel(status); }, statuses);

    // Whole numbers lose their decimals, thousands are grouped and three decimals survive.
    const std::pair<double, QString> quantities[]
        = {{1.5, u"1.5"_s}, {2.0, u"2"_s}, {1234.5, u"1,234.5"_s}, {0.125, u"0.125"_s}};
    for (const auto& [qty, shown] : quantities) {
        SaleItem item;
        item.qty = qty;
        item.unitPrice = 250;
        // The check covers the text up to the multiplication sign, so the way the unit price is
        // written is left open here.
        EXPECT_TRUE(historyLineQuantity(item).startsWith(ltrIsolate(shown) + u" \u00D7 "_s)) << qty;
    }

    SaleItem plain;
    plain.productName = u"Latte"_s;
    // With no variant the title has no dash, and with no add-ons the second line is empty rather
    // than a lone separator.
    EXPECT_EQ(historyLineTitle(plain), u"Latte"_s);
    EXPECT_EQ(historyLineAddons(plain), QString());
    SaleItem dressed = plain;
    dressed.variantName = u"Large"_s;
    dressed.addons = {LineAddon{.name = u"Oat milk"_s}, LineAddon{.name = u"Extra shot"_s}};
    EXPECT_EQ(historyLineTitle(dressed), u"Latte \u2014 Large"_s);
    EXPECT_EQ(historyLineAddons(dressed), u"Oat milk \u00B7 Extra shot"_s);
}

} // namespace
} // namespace zavod

/*
 * Covers the supplier statement from its rules to the printed document. The plain tests check
 * totals, store header, file name and period without a database. The database tests book entries
 * at chosen local times, load them for March 2025, build the PDF and read its text, fonts and word
 * positions back. The print tests run the whole path with scripted dialogs and follow the busy
 * flag, the closing of the dialog and the reported error.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "data/settings_repository.h"
#include "purchases/pdf_words.h"
#include "purchases/supplier_repository.h"
#include "purchases/supplier_statement.h"
#include "support/table_cases.h"
#include "users/screens_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Local time, because a statement period is made of whole local days and the PDF prints local
// times.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// Fills only the type, amount and balance, which is what the totals test below sets apart.
SupplierTransaction entry(const QString& type, qint64 amount, qint64 balanceAfter)
{
    SupplierTransaction e;
    e.type = type;
    e.amount = amount;
    e.balanceAfter = balanceAfter;
    return e;
}

// The list is newest first. Charges and payments are split by sign and not by type, so the -200
// adjustment joins the 500 payment to make 700. The closing balance is the first entry's 1100, and
// the 9999 passed in is ignored because there are entries.
TEST(SupplierStatementRulesTest, TotalsSplitChargesFromPaymentsAndCloseOnTheNewestEntry)
{
    const QList<SupplierTransaction> entries{entry(u"payment"_s, -500, 1100),
        entry(u"adjustment"_s, -200, 1600), entry(u"purchase_credit"_s, 800, 1800),
        entry(u"purchase_credit"_s, 0, 1000)};
    EXPECT_EQ(supplierStatementTotals(entries, 9999), (SupplierStatementTotals{800, 700, 1100}));
    EXPECT_EQ(supplierStatementTotals({}, 4200), (SupplierStatementTotals{0, 0, 4200}))
        << "without entries the supplier's balance as the dialog saw it";
}

TEST(SupplierStatementRulesTest, StoreHeaderFallsBackToPos)
{
    // A missing name and a null one both become "POS"; the address and phone have no such fallback
    // and stay empty.
    const std::pair<QHash<QString, QString>, StatementStoreInfo> cases[] = {
        {{}, {u"POS"_s, {}, {}}},
        {{{u"store_name"_s, QString()}}, {u"POS"_s, {}, {}}},
        {{{u"store_name"_s, u"Corner Shop"_s}, {u"store_address"_s, u"5 Market Road"_s},
             {u"store_phone"_s, u"06 555 1234"_s}},
            {u"Corner Shop"_s, u"5 Market Road"_s, u"06 555 1234"_s}},
    };
    for (const auto& [settings, expected] : cases) {
        EXPECT_EQ(statementStoreInfo(settings), expected) << qPrintable(settings.value(u"store_name"_s));
    }
}

TEST(SupplierStatementRulesTest, FileNameKeepsTheNameButWhatAFileNameCannotHold)
{
    const QDateTime from = local(2025, 3, 1);
    const QDateTime to = local(2025, 3, 31, 23, 59, 59, 999);
    // Each character a file name cannot hold becomes one underscore, control characters included,
    // while spaces, brackets and non-Latin letters stay. The name ending in U+007F gets two in a
    // row: its own replacement and the separator before the date.
    const std::pair<QString, QString> cases[] = {
        {u"Acme/Co"_s, u"statement_Acme_Co_20250301_20250331.pdf"_s},
        {u"\u0645\u0632\u0627\u0631\u0639 \u0627\u0644\u0646\u0636\u0627\u0631\u0629"_s,
            u"statement_\u0645\u0632\u0627\u0631\u0639 \u0627\u0644\u0646\u0636\u0627\u0631\u0629_20250301_20250331.pdf"_s},
        {u"a\\b:c*d?e\"f<g>h|i"_s, u"statement_a_b_c_d_e_f_g_h_i_20250301_20250331.pdf"_s},
        {u"Tab\tNew\nline\u007F"_s, u"statement_Tab_New_line__20250301_20250331.pdf"_s},
        {u"Caf\u00E9 & Sons (Ltd.)"_s, u"statement_Caf\u00E9 & Sons (Ltd.)_20250301_20250331.pdf"_s},
    };
    test::expectEach([&](const QString& name) { return supplierStatementFileName(name, from, to); }, cases);
}

TEST(SupplierStatementRulesTest, PeriodStartsOnTheFirstOfTheMonthAndPicksWholeDays)
{
    const QDateTime now = local(2026, 12, 17, 15, 42);
    SupplierStatementDialogState state(now);
    EXPECT_EQ(state.from(), local(2026, 12, 1));
    // The initial end is the present moment with its time of day, whereas the start is midnight on
    // the first of the month.
    EXPECT_EQ(state.to(), now);
    EXPECT_FALSE(state.isBusy());

    const DateRangeRequest request = state.rangeRequest(now.date());
    // For a day in 2026 the picker reaches from 1 January ten years back to 1 January of the
    // following year.
    EXPECT_EQ(request.first, QDate(2016, 1, 1));
    EXPECT_EQ(request.last, QDate(2027, 1, 1));
    EXPECT_EQ(request.initial, (DateRange{QDate(2026, 12, 1), QDate(2026, 12, 17)}));

    int changes = 0;
    state.changed = [&changes] { ++changes; };
    state.pickRange(std::nullopt);
    EXPECT_EQ(state.from(), local(2026, 12, 1)) << "a cancelled picker keeps the period";
    EXPECT_EQ(state.to(), now);
    EXPECT_EQ(changes, 0);
    state.pickRange(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
    EXPECT_EQ(state.from(), local(2025, 3, 1));
    // A picked end is midnight at the start of the last day. The entries of that day are still
    // wanted, so whoever loads them has to extend it with `endOfDay`, as `march` does.
    EXPECT_EQ(state.to(), local(2025, 3, 31));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.rangeRequest(now.date()).initial, (DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)}));
}

class SupplierStatementTest : public test::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // The tests compare English labels, so the language is set before anything is rendered.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        Supplier draft;
        draft.name = u"Fresh Farms"_s;
        draft.phone = u"0790 123 4567"_s;
        draft.email = u"orders@freshfarms.example"_s;
        draft.address = u"9 Orchard Lane"_s;
        supplier = test::await(suppliers.db().transaction([draft](Connection& tx) {
            return SupplierRepository::createSupplier(tx, draft, Actor{}, nowIso());
        }));
        // The second supplier exists to show that its entries stay out of the first one's
        // statement.
        Supplier otherDraft;
        otherDraft.name = u"Other"_s;
        other = test::await(suppliers.db().transaction([otherDraft](Connection& tx) {
            return SupplierRepository::createSupplier(tx, otherDraft, Actor{}, nowIso());
        }));
    }
    void TearDown() override
    {
        // The language belongs to the shared translations instance, so a test that switched to
        // Arabic would otherwise pass it on to the next one.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        ScreensTest::TearDown();
    }

    // Books `amount` on the supplier's account as written at `at`.
    void bookAt(const QDateTime& at, qint64 amount, const QString& notes = {}, const QString& supplierId = {})
    {
        SupplierEntryDraft draft;
        draft.supplierId = supplierId.isEmpty() ? supplier.id : supplierId;
        draft.type = amount > 0 ? u"purchase_credit"_s : u"payment"_s;
        draft.amount = amount;
        draft.notes = notes.isEmpty() ? std::nullopt : std::optional(notes);
        // This becomes the entry's own time, but balances build up in the order of the calls.
        // Tests therefore book in date order, or the running balances would not match the dates.
        const QString when = dateParam(at);
        test::await(suppliers.db().transaction(
            [draft, when](Connection& tx) { SupplierRepository::addTransaction(tx, draft, Actor{}, when); }));
    }

    // Widens the two dates to whole days before loading, so an entry late on 31 March is included.
    QList<SupplierTransaction> march()
    {
        return test::await(loadSupplierStatementEntries(
            supplier.id, startOfDay(local(2025, 3, 1)), endOfDay(local(2025, 3, 31)), suppliers.db()));
    }

    // Reads the supplier afresh, because the `supplier` member keeps the balance it had when it
    // was created.
    Supplier stored() { return *test::await(suppliers.getById(supplier.id)); }

    SupplierRepository suppliers;
    SettingsRepository settings;
    Supplier supplier;
    Supplier other;
    test::PdfFile file;
};

TEST_F(SupplierStatementTest, ThePeriodRunsFromTheFirstLocalMidnightToTheLastMillisecondOfTheLastDay)
{
    // One millisecond before the period begins; the entry at midnight that follows is the first
    // one inside it.
    bookAt(local(2025, 2, 28, 23, 59, 59, 999), 100, u"before"_s);
    bookAt(local(2025, 3, 1), 200, u"first"_s);
    bookAt(local(2025, 3, 15, 12), 300, u"middle"_s);
    // Same time as the entry above but another supplier, so only the supplier filter can keep it
    // out.
    bookAt(local(2025, 3, 15, 12), 400, u"middle"_s, other.id);
    bookAt(local(2025, 3, 31, 23, 59, 59, 999), 500, u"last"_s);
    bookAt(local(2025, 4, 1), 600, u"after"_s);

    QStringList notes;
    for (const SupplierTransaction& e : march()) {
        notes << e.notes.value_or(QString());
        EXPECT_EQ(e.supplierId, supplier.id);
    }
    EXPECT_EQ(notes, (QStringList{u"last"_s, u"middle"_s, u"first"_s})) << "newest first";
}

TEST_F(SupplierStatementTest, ClosingIsTheNewestOfThePeriodAndTheLastWrittenOfOneMillisecond)
{
    bookAt(local(2025, 3, 10, 9), 1000);
    // Three entries share this millisecond, so the time alone cannot say which balance closes the
    // period.
    const QDateTime instant = local(2025, 3, 20, 16, 5, 0, 123);
    bookAt(instant, 700);
    bookAt(instant, -300);
    bookAt(instant, -250);
    bookAt(local(2025, 4, 2), 5000);

    const QList<SupplierTransaction> entries = march();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.first().amount, -250) << "the last written of the three";
    const SupplierStatementTotals totals = supplierStatementTotals(entries, stored().balance);
    // 1000 + 700 - 300 - 250 is 1150. Charges are 1000 + 700 and payments 300 + 250; the 5000
    // booked in April shows only in the stored balance.
    EXPECT_EQ(totals.closing, 1150);
    EXPECT_EQ(totals.charges, 1700);
    EXPECT_EQ(totals.payments, 550);
    EXPECT_EQ(stored().balance, 6150) << "the later entry is outside the period";
}

TEST_F(SupplierStatementTest, EveryEntryOfALongPeriodIsListed)
{
    bookAt(local(2025, 2, 27), 10);
    for (int i = 0; i < 450; ++i) {
        // Entries are 5000 seconds apart, so the last falls about 26 days after the first and
        // stays within March. The amounts count up from 1, which makes 450 the newest, and a load
        // that stopped after one page would show in the size or in the last amount.
        bookAt(local(2025, 3, 1).addSecs(i * 5000), 1 + i);
    }
    bookAt(local(2025, 4, 3), 10);
    const QList<SupplierTransaction> entries = march();
    ASSERT_EQ(entries.size(), 450);
    EXPECT_EQ(entries.first().amount, 450);
    EXPECT_EQ(entries.last().amount, 1);
}

TEST_F(SupplierStatementTest, PdfShowsHeaderSupplierEntriesAndTotals)
{
    bookAt(local(2025, 3, 3, 10, 15), 80000, u"Invoice FF-1"_s);
    bookAt(local(2025, 3, 9, 14, 30), -50000, u"Cash"_s);
    const QList<SupplierTransaction> entries = march();
    const StatementStoreInfo store{u"Corner Shop"_s, u"5 Market Road"_s, u"06 555 1234"_s};
    file.write(buildSupplierStatementPdf(local(2025, 3, 1), entries, store, stored(), local(2025, 3, 31)));

    const QString info = file.info();
    // The width may be printed as 595.27 or 595.28, depending on rounding.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+595\\.2[78]\\d* x 841\\.89 pts \\(A4\\)"_s)))
        << qPrintable(info);
    // The document's title and author fields must be present but blank.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Title: *\\n"_s))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Author: *\\n"_s))) << qPrintable(info);
    for (const test::PdfFont& font : file.fonts()) {
        // Embedded fonts let the statement look the same on a machine that lacks them, and
        // subsetting keeps only the glyphs used.
        EXPECT_TRUE(font.embedded && font.subset) << qPrintable(font.name);
    }

    const QString text = file.text();
    // The newest entry comes first: the payment of 500.00 with balance 300.00, then the charge of
    // 800.00. Payments are negative in their row but positive in the total.
    const QStringList inOrder{u"Corner Shop"_s, u"5 Market Road"_s, u"Tel: 06 555 1234"_s, u"Fresh Farms"_s,
        u"Phone: 0790 123 4567"_s, u"Email: orders@freshfarms.example"_s, u"Address: 9 Orchard Lane"_s,
        u"Date"_s, u"Type"_s, u"Notes"_s, u"Amount"_s, u"Balance"_s, u"09/03/2025 14:30"_s,
        trKey(u"suppliers.pdfTxPayment"_s), u"Cash"_s, formatMoney(-50000), formatMoney(30000),
        u"03/03/2025 10:15"_s, trKey(u"suppliers.pdfTxPurchaseCredit"_s), u"Invoice FF-1"_s,
        formatMoney(80000), formatMoney(80000), u"Total charges"_s, formatMoney(80000), u"Total payments"_s,
        formatMoney(50000), u"Closing balance"_s, formatMoney(30000)};
    qsizetype at = 0;
    for (const QString& part : inOrder) {
        // The search resumes after the previous hit, so a sum that is listed several times has to
        // appear that many times, each in its place.
        const qsizetype found = text.indexOf(part, at);
        ASSERT_GE(found, 0) << "missing after " << at << ": " << qPrintable(part) << "\n" << qPrintable(text);
        at = found + part.size();
    }
    EXPECT_TRUE(text.contains(u"Supplier statement"_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"01/03/2025\\s+\u2013\\s+31/03/2025"_s)))
        << qPrintable(text);
    // Only the ten characters of the date are compared, so a minute passing between building and
    // checking does no harm.
    EXPECT_TRUE(text.contains(u"Generated "_s + formatDateTime(Clock::current().now()).left(10)));
    EXPECT_FALSE(text.contains(u"No transactions"_s));
    EXPECT_FALSE(text.contains(u"Page"_s)) << "no page numbers";

    // The title block at the far edge of the header, the summary at the end side.
    const QList<test::PdfWord> words = test::pdfWords(file.path());
    // Positions are in points on a page 595.28 wide with margins of 28. The store name starts at
    // 28, the title ends at 567.28, and the summary, 240 wide, starts at 327.28.
    EXPECT_NEAR(test::findWord(words, u"Corner"_s).xMin, 28, 1);
    EXPECT_NEAR(test::findWord(words, u"statement"_s).xMax, 595.28 - 28, 1);
    EXPECT_NEAR(test::findWord(words, u"Closing"_s).xMin, 595.28 - 28 - 240, 1);
}

TEST_F(SupplierStatementTest, PdfWithoutEntriesHasOneEmptyRowAndTheSuppliersBalance)
{
    const StatementStoreInfo store{QString(), QString(), QString()};
    // The changes are made to a copy in memory; the PDF is built from what it is handed, not from
    // the stored row.
    Supplier shown = stored();
    shown.balance = 123456;
    shown.phone.reset();
    shown.email.reset();
    shown.address.reset();
    file.write(buildSupplierStatementPdf(local(2025, 3, 1), {}, store, shown, local(2025, 3, 31)));
    const QString text = file.text();
    // An empty store name falls back to "POS" here too, although the info was not made by
    // `statementStoreInfo`.
    EXPECT_TRUE(text.startsWith(u"POS"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"No transactions"_s)) << qPrintable(text);
    const qsizetype charges = text.indexOf(u"Total charges"_s);
    ASSERT_GE(charges, 0);
    const QString summary = text.mid(charges);
    // From "Total charges" on, the two zeros are the charges and the payments; the closing balance
    // is the supplier's own 1,234.56.
    EXPECT_EQ(summary.count(formatMoney(0)), 2) << qPrintable(summary);
    EXPECT_TRUE(summary.contains(formatMoney(123456)));
    for (const QString& absent : {u"Phone:"_s, u"Email:"_s, u"Address:"_s, u"Tel:"_s}) {
        EXPECT_FALSE(text.contains(absent)) << qPrintable(absent);
    }
}

TEST_F(SupplierStatementTest, ArabicStatementRunsRightToLeftWithItsColumnsMirrored)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    bookAt(local(2025, 3, 9, 14, 30), 80000, u"Invoice FF-1"_s);
    Supplier shown = stored();
    shown.name = u"\u0645\u0632\u0627\u0631\u0639 \u0627\u0644\u0646\u0636\u0627\u0631\u0629"_s;
    const StatementStoreInfo store{u"\u0645\u062A\u062C\u0631 \u0627\u0644\u0632\u0627\u0648\u064A\u0629"_s,
        QString(), u"06 555 1234"_s};
    file.write(buildSupplierStatementPdf(local(2025, 3, 1), march(), store, shown, local(2025, 3, 31)));
    // Text taken from a PDF can hold Arabic letters in their presentation forms. Compatibility
    // normalization turns them back into the base letters the expected words are written in.
    const QString text = file.text().normalized(QString::NormalizationForm_KC);
    // Names and labels are split into words, so the check does not depend on the order in which
    // right-to-left text is extracted.
    QStringList words = shown.name.split(u' ') + store.name.split(u' ');
    for (const QString& key : {u"suppliers.pdfTitle"_s, u"suppliers.pdfClosingBalance"_s,
             u"suppliers.pdfColBalance"_s, u"suppliers.pdfColNotes"_s}) {
        words += trKey(key).split(u' ');
    }
    for (const QString& word : words) {
        EXPECT_TRUE(text.contains(word)) << qPrintable(word) << "\n" << qPrintable(text);
    }
    EXPECT_TRUE(text.contains(u"06 555 1234"_s));
    for (const test::PdfFont& font : file.fonts()) {
        EXPECT_TRUE(font.embedded && font.subset) << qPrintable(font.name);
    }
    // Date at the right, balance at the left; the summary at the left edge.
    const QList<test::PdfWord> found = test::pdfWords(file.path());
    const test::PdfWord date = test::findWord(found, u"09/03/2025"_s);
    const test::PdfWord notes = test::findWord(found, u"FF-1"_s);
    // A page of 0 marks a word that was not found; comparing positions would mean nothing then.
    ASSERT_NE(date.page, 0);
    ASSERT_NE(notes.page, 0);
    EXPECT_GT(date.xMin, notes.xMax);
    // Three quarters of the width is about 446 points, so the date has to be in the rightmost part
    // of the page and not merely to the right of the notes.
    EXPECT_GT(date.xMin, 595.28 * 0.75);
    // Starts beyond the page's right edge, so the final check fails if no amount is found at all.
    qreal leftmostAmount = 1000;
    for (const test::PdfWord& word : found) {
        // The same sum stands in the table and in the summary; the smallest x among them is taken
        // as the summary's.
        if (word.text.contains(u"800.00"_s)) {
            leftmostAmount = std::min(leftmostAmount, word.xMin);
        }
    }
    EXPECT_NEAR(leftmostAmount, 28, 1) << "the summary's amounts at the left edge";
}

class StatementPrintTest : public SupplierStatementTest {
protected:
    std::shared_ptr<SupplierStatementDialogState> marchState()
    {
        auto state = std::make_shared<SupplierStatementDialogState>(local(2025, 3, 20));
        state->pickRange(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
        // Set after `pickRange`, so the pick itself is not recorded and the list holds only
        // changes made while printing. The callback lives inside the state, so it watches through
        // a weak pointer: a shared one would make the state own itself and never be freed.
        state->changed
            = [this, watched = std::weak_ptr(state)] { busyChanges.append(watched.lock()->isBusy()); };
        return state;
    }

    QList<bool> busyChanges;
    QStringList steps;
};

TEST_F(StatementPrintTest, PrintsThePeriodUnderItsFileNameAfterClosingTheDialog)
{
    test::await(settings.set(u"store_name"_s, u"Corner Shop"_s));
    bookAt(local(2025, 3, 1), 800);
    bookAt(local(2025, 3, 31, 23, 59), -500, u"Cash"_s);
    Supplier named = stored();
    // Changed on the copy only. The slash has to come out as an underscore in the print job's
    // name.
    named.name = u"Acme/Co"_s;
    // The scripted dialog needs its answer queued before printing starts.
    dialogs().printAnswers << true;
    const auto state = marchState();
    // The check inside the callback fixes the order: at the moment the dialog closes, no print job
    // has been handed over yet.
    test::await(printSupplierStatement(state, settings, named, [this] {
        steps << u"closed"_s;
        EXPECT_TRUE(dialogs().printJobs.isEmpty()) << "closed before the print dialog opens";
    }));
    EXPECT_EQ(steps, QStringList{u"closed"_s});
    EXPECT_EQ(dialogs().printJobs, QList<QString>{u"statement_Acme_Co_20250301_20250331.pdf"_s});
    // The flag goes up once and comes down once, with no further change reported in between.
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_FALSE(state->isBusy());
    EXPECT_TRUE(notifications().isEmpty());
    ASSERT_EQ(dialogs().printedDocuments.size(), 1);
    file.write(dialogs().printedDocuments.first());
    const QString text = file.text();
    EXPECT_TRUE(text.startsWith(u"Corner Shop"_s)) << qPrintable(text);
    // An entry at 23:59 on the last day is printed although the picked end is that day's midnight,
    // so printing extends the period itself.
    EXPECT_TRUE(text.contains(u"31/03/2025 23:59"_s));
    EXPECT_TRUE(text.contains(u"01/03/2025 00:00"_s));
    EXPECT_TRUE(text.contains(formatMoney(-500)));
}

TEST_F(StatementPrintTest, AFailureIsReportedWithItsTextAndClearsTheBusyFlag)
{
    const auto state = marchState();
    test::await(printSupplierStatement(
        state, settings, stored(), [this] { steps << u"closed"_s; },
        [](const QDateTime&, const QList<SupplierTransaction>&, const StatementStoreInfo&, const Supplier&,
            const QDateTime&) -> QByteArray { throw std::runtime_error("disk full"); }));
    ASSERT_EQ(notifications().size(), 1);
    const Notification notice = notifications().first();
    EXPECT_EQ(notice.kind, NotificationKind::error);
    EXPECT_EQ(notice.title, trKey(u"suppliers.statementErrorTitle"_s));
    EXPECT_EQ(notice.message, trKey(u"suppliers.statementGenerateFailed"_s, {{u"error"_s, u"disk full"_s}}));
    EXPECT_TRUE(notice.message.contains(u"disk full"_s));
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_TRUE(steps.isEmpty()) << "the dialog stays open";
    EXPECT_TRUE(dialogs().printJobs.isEmpty());
}

} // namespace
} // namespace zavod

/*
 * Builds customer statements from sample input, writes them to a temporary file and checks what
 * PDF tools read back: page size, metadata, fonts, text order, paging and drawn pixels.
 * sampleInput() gives each test a ledger whose balances add up, which the test then adapts to its
 * case before buildCustomerStatementPdf() turns it into bytes. The language of the labels is
 * application-wide state and the layout direction is part of the input, so the Arabic layout tests
 * set both. Extracted text cannot show a clipped glyph, so the footer test renders the page and
 * measures its ink instead.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_statement_pdf.h"
#include "customers/statement_pdf_tools.h"
#include "printing/pdf_document.h"
#include "printing/pdf_fonts.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Statement dates are expected in local time, so building the inputs in the machine's own zone
// keeps the tests independent of that zone.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Makes a ledger that adds up: every third entry, from the first, is a payment of -(100 + i), the
// others are sales of 200 + i. For three entries the opening 1000 moves by -100, 201 and 202
// through 900 and 1101 to a closing balance of 1303. With no entries the closing balance equals
// the opening one.
CustomerStatementInput sampleInput(int entryCount)
{
    CustomerStatementInput input;
    input.customer.id = u"c1"_s;
    input.customer.name = u"Ali Hassan"_s;
    input.customer.phone = u"0790 123 4567"_s;
    input.customer.email = u"ali@example.com"_s;
    input.customer.address = u"12 Garden Street"_s;
    input.customer.creditLimit = 50000;
    input.customer.loyaltyPoints = 42;
    input.from = local(2026, 3, 1);
    input.to = local(2026, 3, 31);
    input.opening = 1000;
    qint64 balance = input.opening;
    for (int i = 0; i < entryCount; ++i) {
        CustomerTransaction e;
        e.id = QString::number(i);
        e.type = i % 3 == 0 ? u"payment"_s : u"credit_sale"_s;
        e.amount = i % 3 == 0 ? -(100 + i) : 200 + i;
        balance += e.amount;
        e.balanceAfter = balance;
        // Padded to three digits so that no note is the start of another: "Entry 1" would also be
        // found in "Entry 10", but "Entry 001" is not found in "Entry 010".
        e.notes = u"Entry %1"_s.arg(i + 1, 3, 10, QChar(u'0'));
        // Ten minutes apart from 08:00 on 2 March. Even the last of 120 entries falls at about
        // 03:50 on 3 March, well inside the period.
        e.createdAt = local(2026, 3, 2, 8).addSecs(i * 600).toUTC();
        input.entries.append(e);
    }
    input.closing = balance;
    input.storeName = u"Corner Shop"_s;
    input.storeAddress = u"  5 Market Road "_s;
    input.storePhone = u"06 555 1234"_s;
    input.userName = u"Mona Said"_s;
    input.madeAt = local(2026, 4, 1, 10, 15).toUTC();
    return input;
}

class StatementPdfTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    // The language outlives the test object, so a test that switched to Arabic must not leave it
    // set for the next one.
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    test::PdfFile file;
};

TEST_F(StatementPdfTest, IsAnA4DocumentTitledWithTheNameAndAuthoredByTheStore)
{
    file.write(buildCustomerStatementPdf(sampleInput(3)));
    const QString info = file.info();
    // A4 is 595.276 points wide, so the pattern accepts the width rounded to either .27 or .28.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+595\\.2[78]\\d* x 841\\.89 pts \\(A4\\)"_s)))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Title:\\s+Statement \u2014 Ali Hassan\\n"_s)))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Author:\\s+Corner Shop\\n"_s))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s))) << qPrintable(info);
}

TEST_F(StatementPdfTest, EmbedsOnlySubsetsOfItsFonts)
{
    CustomerStatementInput input = sampleInput(2);
    // An Arabic name beside English labels makes the document need glyphs of both scripts.
    input.customer.name = u"\u0639\u0644\u064A \u062D\u0633\u0646"_s;
    file.write(buildCustomerStatementPdf(input));
    const QList<test::PdfFont> fonts = file.fonts();
    // Without this check a document with no fonts listed would pass the loop below untested.
    ASSERT_FALSE(fonts.isEmpty());
    for (const test::PdfFont& font : fonts) {
        EXPECT_TRUE(font.embedded && font.subset) << qPrintable(font.name);
    }
}

TEST_F(StatementPdfTest, ShowsTheBlocksAndRowsInOrder)
{
    file.write(buildCustomerStatementPdf(sampleInput(3)));
    const QString text = file.text();
    // The customer block reads line by line across its two columns.
    const QStringList inOrder{u"Corner Shop"_s, u"5 Market Road"_s, u"Tel: 06 555 1234"_s,
        u"Customer statement"_s, u"Ali Hassan"_s, u"01/03/2026 \u2014 31/03/2026"_s, u"0790 123 4567"_s,
        formatMoney(50000), u"ali@example.com"_s, u"42"_s, u"12 Garden Street"_s, u"Date"_s, u"Balance"_s,
        u"Opening balance"_s, u"Entry 001"_s, u"Entry 002"_s, u"Entry 003"_s, u"Closing balance"_s,
        u"Transactions"_s};
    // The search resumes after the end of the last match, so a part that appears too early is not
    // found and fails the test. It also lets a text that occurs twice, such as "Closing balance",
    // match at its place in the sequence.
    qsizetype at = 0;
    for (const QString& part : inOrder) {
        const qsizetype found = text.indexOf(part, at);
        ASSERT_GE(found, 0) << "missing after position " << at << ": " << qPrintable(part) << "\n"
                            << qPrintable(text);
        at = found + part.size();
    }
    EXPECT_TRUE(text.contains(formatMoney(1000)));
    EXPECT_TRUE(text.contains(u"Payment"_s));
    EXPECT_TRUE(text.contains(u"Credit sale"_s));
    EXPECT_TRUE(text.contains(formatMoney(-100)));
    EXPECT_FALSE(text.contains(u"No transactions in this period."_s));
}

TEST_F(StatementPdfTest, WithoutEntriesShowsOpeningClosingAndTheNote)
{
    CustomerStatementInput input = sampleInput(0);
    // The sample's 1000 is replaced on both sides, since without entries the two balances have to
    // agree.
    input.opening = input.closing = 0;
    file.write(buildCustomerStatementPdf(input));
    const QString text = file.text();
    EXPECT_EQ(file.pageCount(), 1);
    EXPECT_TRUE(text.contains(u"No transactions in this period."_s));
    // The opening and closing rows and the summary.
    EXPECT_EQ(text.count(u"Opening balance"_s), 2) << qPrintable(text);
    EXPECT_EQ(text.count(u"Closing balance"_s), 2) << qPrintable(text);
    // The count is case-sensitive, so the note's "No transactions" does not add to the summary's
    // single "Transactions".
    EXPECT_EQ(text.count(u"Transactions"_s), 1) << qPrintable(text);
}

TEST_F(StatementPdfTest, ManyEntriesFlowOverPagesWithRunningHeaderAndFooter)
{
    file.write(buildCustomerStatementPdf(sampleInput(120)));
    const int pages = file.pageCount();
    ASSERT_GE(pages, 3);
    const QString title = u"Statement \u2014 Ali Hassan"_s;
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = file.text(page);
        all += text;
        // The running title belongs on page 2 onwards; the first page must not have it, as it
        // carries the full heading instead.
        EXPECT_EQ(text.contains(title), page > 1) << "page " << page;
        const QString footer = u"Page %1 of %2 \u00B7 "_s.arg(page).arg(pages);
        EXPECT_TRUE(text.contains(footer)) << "page " << page << "\n" << qPrintable(text);
        EXPECT_TRUE(text.contains(u"Mona Said"_s)) << "page " << page;
    }
    // Searching the joined text of all pages shows that no entry is lost where one page ends and
    // the next begins.
    for (int i = 1; i <= 120; ++i) {
        EXPECT_TRUE(all.contains(u"Entry %1"_s.arg(i, 3, 10, QChar(u'0')))) << i;
    }
    EXPECT_TRUE(file.text(pages).contains(u"Closing balance"_s));
}

TEST_F(StatementPdfTest, ArabicStatementGivesBackTheArabicNameAndLabels)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    CustomerStatementInput input = sampleInput(2);
    input.customer.name = u"\u0639\u0644\u064A \u062D\u0633\u0646"_s;
    input.direction = Qt::RightToLeft;
    file.write(buildCustomerStatementPdf(input));
    // pdftotext gives Arabic letters in their joined presentation forms; compatibility
    // normalisation gives the letters back.
    const QString text = file.text().normalized(QString::NormalizationForm_KC);
    QStringList words{u"\u0639\u0644\u064A"_s, u"\u062D\u0633\u0646"_s};
    for (const QString& key : {u"customers.pdfHeading"_s, u"customers.pdfOpeningBalance"_s,
             u"customers.pdfClosingBalance"_s, u"customers.pdfColBalance"_s}) {
        // Labels are checked word by word, so the result does not depend on how the extracted
        // right-to-left text orders or spaces the words of a label.
        words += trKey(key).split(u' ');
    }
    for (const QString& word : words) {
        EXPECT_TRUE(text.contains(word)) << qPrintable(word) << "\n" << qPrintable(text);
    }
    EXPECT_TRUE(text.contains(u"01/03/2026"_s));
}

// Rows of ink from the bottom of the image up: the lowest band of pixels darker than `below`,
// as (first row, last row), or none.
std::optional<std::pair<int, int>> lowestBand(const QImage& image, int below)
{
    const auto inked = [&](int y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < below) {
                return true;
            }
        }
        return false;
    };
    // Walks up past blank rows to the lowest inked one, then on until a blank row ends the band.
    // With ink in rows 90 to 95 of 100, last is 95, y stops at 89 and the result is (90, 95). A
    // blank or empty image takes y to -1 and gives none.
    int y = image.height() - 1;
    while (y >= 0 && !inked(y)) {
        --y;
    }
    if (y < 0) {
        return std::nullopt;
    }
    const int last = y;
    while (y >= 0 && inked(y)) {
        --y;
    }
    return std::pair(y + 1, last);
}

// Compares the height of the footer's ink in a real statement with that of the same text drawn in
// a box with room to spare. A footer clipped at top or bottom would come out shorter than the
// reference.
TEST_F(StatementPdfTest, AnArabicFooterIsDrawnWholeNotCutAtTheLatinLineHeight)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    CustomerStatementInput input = sampleInput(2);
    input.direction = Qt::RightToLeft;
    file.write(buildCustomerStatementPdf(input));
    const QImage page(file.renderFirstPage(file.path() + u"-page"_s, 200));
    ASSERT_FALSE(page.isNull());

    // The same footer text with room all around: what a whole line of it looks like.
    const QString footer = trKey(u"customers.pdfPageOf"_s,
        {{u"page"_s, u"1"_s}, {u"count"_s, u"1"_s}, {u"date"_s, ltrIsolate(formatDateTime(input.madeAt))},
            {u"user"_s, input.userName}});
    const PdfDocumentSetup setup{.direction = Qt::RightToLeft, .fonts = loadPdfFonts()};
    test::PdfFile reference;
    reference.write(PdfDocument::write(setup, [&footer](PdfDocument& document) {
        // The box is 200 units high, far more than a line of size 8 needs, so nothing is cut. Size
        // and grey must match the footer's, or the two bands could not be compared.
        document.drawText(QRectF(0, 200, document.width(), 200), footer,
            PdfTextStyle{.size = 8, .color = QColor(0x9E, 0x9E, 0x9E), .align = PdfAlign::end});
    }));
    const QImage whole(reference.renderFirstPage(reference.path() + u"-page"_s, 200));

    // The text grey is 0x9E, or 158, and white paper is 255. A limit of 230 counts the text and
    // much of its smoothed edge but leaves the paper out.
    const std::optional<std::pair<int, int>> drawn = lowestBand(page, 230);
    const std::optional<std::pair<int, int>> expected = lowestBand(whole, 230);
    ASSERT_TRUE(drawn && expected);
    // Both bands are inclusive row pairs, so each difference is the height less one. One row of
    // slack allows for the lines falling differently on the pixel grid.
    EXPECT_NEAR(drawn->second - drawn->first, expected->second - expected->first, 1);
}

TEST_F(StatementPdfTest, PhonesInArabicIndicDigitsPrintInAsciiDigitsInTheirOrder)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    CustomerStatementInput input = sampleInput(2);
    input.direction = Qt::RightToLeft;
    // The two phones use different digit ranges, U+0660 onwards here and U+06F0 onwards for the
    // store, so both have to be converted.
    input.customer.phone = u"\u0660\u0667\u0669\u0660 \u0661\u0662\u0663 \u0664\u0665\u0666\u0667"_s;
    input.storePhone = u"\u06F0\u06F6 \u06F5\u06F5\u06F5 \u06F1\u06F2\u06F3\u06F4"_s;
    file.write(buildCustomerStatementPdf(input));
    const QString text = file.text(1);
    // In right-to-left text, digit groups separated by spaces can be laid out in reverse order, so
    // the whole number is matched rather than its groups.
    EXPECT_TRUE(text.contains(u"0790 123 4567"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"06 555 1234"_s)) << qPrintable(text);
}

} // namespace
} // namespace zavod

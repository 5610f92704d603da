/*
 * Builds purchase order PDFs from fixed sample data, then reads them back as text, words with page
 * positions, fonts and document info. The sample functions and constants supply the purchase,
 * lines and parties; a test changes only the values it is about. The fixture's one PdfFile holds
 * the document written last, so text, words and fonts read after a write all belong to that
 * document. The labels follow the application's shared language, which the fixture sets to English
 * around each test. The last test replaces the print dialog with a scripted one to follow the
 * bytes from building to printing.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "printing/pdf_text.h"
#include "purchases/pdf_words.h"
#include "purchases/purchase_pdf.h"
#include "support/scripted_dialog_service.h"
#include "support/test_environment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Two words with a space between them: the read-back test splits the name there and looks for each
// word by itself, so the order in which extraction returns the words does not matter.
const QString kArabicTea = u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s; // green tea

// A received, partly paid purchase whose amounts fit together: 12500 less the discount of 500 is
// 12000, and 4000 paid leaves the 8000 expected as balance due. Tests that change the discount
// also set the total again.
Purchase samplePurchase()
{
    Purchase p;
    p.id = u"p1"_s;
    p.purchaseNo = u"PUR-20260317-0004"_s;
    p.supplierId = u"s1"_s;
    p.userId = u"u1"_s;
    p.invoiceRef = u"INV-778"_s;
    p.subtotal = 12500;
    p.discountAmount = 500;
    p.total = 12000;
    p.paidAmount = 4000;
    p.notes = u"Deliver to the back door"_s;
    // Given in local time and kept in UTC, so the local date is 17 March in whatever zone the
    // tests run.
    p.receivedAt = QDateTime(QDate(2026, 3, 17), QTime(9, 30), Qt::LocalTime).toUTC();
    p.createdAt = p.updatedAt = p.receivedAt;
    return p;
}

// Lines alternate between tea at even and sugar at odd positions, and unit cost and line total
// grow by one minor unit per line, so neighbouring rows can be told apart in the extracted text.
QList<PurchaseItem> sampleLines(int count)
{
    QList<PurchaseItem> lines;
    for (int i = 0; i < count; ++i) {
        PurchaseItem line;
        line.id = QString::number(i);
        line.purchaseId = u"p1"_s;
        line.productId = i % 2 == 0 ? u"tea"_s : u"sugar"_s;
        line.qty = i == 0 ? 7 : 2.5;
        line.unitCost = 1234 + i;
        // Only the first line multiplies out: 7 × 1234 = 8638. The second holds 8639 although 2.5
        // × 1235 is 3087.5, so finding 8639 in the document shows that the stored line total is
        // printed and not worked out again.
        line.lineTotal = 8638 + i;
        lines.append(line);
    }
    return lines;
}

const QHash<QString, QString> kProducts{{u"tea"_s, u"Tea"_s}, {u"sugar"_s, u"Sugar"_s}};
const PurchasePdfParty kStore{u"Corner Shop"_s, u"5 Market Road"_s, u"06 555 1234"_s};
const PurchasePdfParty kSupplier{u"Fresh Farms"_s, u"9 Orchard Lane"_s, u"0790 123 4567"_s};

// Keeps the document under test and a known language. The builder gets everything it prints as
// arguments, so no starting database is asked for.
class PurchasePdfTest : public test::TempHomeTest {
protected:
    PurchasePdfTest()
        : TempHomeTest(StartingDatabase::none)
    {
    }
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }
    void TearDown() override
    {
        // The language is shared by the whole process. The Arabic test leaves it changed and may
        // also stop early at an assertion, so it is put back here and not at the end of that test.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        TempHomeTest::TearDown();
    }

    // Builds the document with the sample lines, writes it to the fixture's file and returns its
    // text. Because the file stays in place, a test can go on to read word positions from
    // file.path() for the same document.
    QString textOf(const Purchase& purchase, const PurchasePdfParty& supplier = kSupplier, int lines = 2)
    {
        file.write(buildPurchasePdf(sampleLines(lines), kProducts, purchase, kStore, supplier));
        return file.text();
    }

    test::PdfFile file;
};

// Checks that the parts occur one after another, with anything allowed between them. The
// comparison is case-sensitive, so the heading "SUPPLIER" is not met by "Supplier". A missing part
// ends only this helper; the calling test goes on.
void expectInOrder(const QString& text, const QStringList& parts)
{
    qsizetype at = 0;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(part, at);
        ASSERT_GE(found, 0) << "missing after position " << at << ": " << qPrintable(part) << "\n"
                            << qPrintable(text);
        // The next search starts behind this match: a part of 11 characters found at 0 lets the
        // next one begin at 11 at the earliest, so one occurrence can't serve for two equal parts.
        at = found + part.size();
    }
}

TEST_F(PurchasePdfTest, IsAnA4DocumentTitledWithTheNumberInEmbeddedSubsets)
{
    QList<PurchaseItem> lines = sampleLines(2);
    QHash<QString, QString> products = kProducts;
    products.insert(u"tea"_s, kArabicTea);
    file.write(buildPurchasePdf(lines, products, samplePurchase(), kStore, kSupplier));
    const QString info = file.info();
    // A4 is 210 mm wide, which is 595.276 points; the pattern takes it cut to 595.27 as well as
    // rounded to 595.28.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+595\\.2[78]\\d* x 841\\.89 pts \\(A4\\)"_s)))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(u"Title:\\s+Purchase order PUR-20260317-0004\\n"_s)))
        << qPrintable(info);
    EXPECT_EQ(file.pageCount(), 1);
    const QList<test::PdfFont> fonts = file.fonts();
    ASSERT_GE(fonts.size(), 2) << "the document's face and the loaded font for the Arabic name";
    for (const test::PdfFont& font : fonts) {
        EXPECT_TRUE(font.embedded && font.subset) << qPrintable(font.name);
    }
}

TEST_F(PurchasePdfTest, ShowsStoreSupplierPurchaseLinesAndTotalsInOrder)
{
    Purchase purchase = samplePurchase();
    // The tax is expected inside the printed subtotal, 12500 + 250 = 12750, while the total stays
    // the stored 12000.
    purchase.taxAmount = 250;
    const QString text = textOf(purchase);
    // The store's lines and the supplier's, each block in its order.
    expectInOrder(text, {u"Corner Shop"_s, u"5 Market Road"_s, u"Tel: 06 555 1234"_s, u"SUPPLIER"_s});
    expectInOrder(text, {u"SUPPLIER"_s, u"Fresh Farms"_s, u"9 Orchard Lane"_s, u"Tel: 0790 123 4567"_s});
    expectInOrder(text,
        {u"Product"_s, u"Qty"_s, u"Unit cost"_s, u"Line total"_s, u"Tea"_s, u"7"_s, formatMoney(1234),
            formatMoney(8638), u"Sugar"_s, u"2.5"_s, formatMoney(1235), formatMoney(8639), u"Subtotal"_s,
            formatMoney(12750), u"Discount"_s, u"-"_s + formatMoney(500), u"Total"_s, formatMoney(12000),
            u"Paid"_s, formatMoney(4000), u"Balance due"_s, formatMoney(8000), u"Notes"_s,
            u"Deliver to the back door"_s, u"Page 1 of 1"_s});

    const QList<test::PdfWord> words = test::pdfWords(file.path());
    const test::PdfWord store = test::findWord(words, u"Corner"_s);
    const test::PdfWord title = test::findWord(words, u"order"_s);
    EXPECT_NEAR(store.xMin, 32, 1);
    EXPECT_NEAR(title.xMax, 595.28 - 32, 1) << "the title at the end of the header row";
    // Half the width between the 32 point margins: 32 + 531.28 / 2 = 297.64, the middle of the
    // page. The values are expected 96 points further in, at 393.64.
    EXPECT_NEAR(title.yMin, store.yMin, 3);
    // The purchase column beside the supplier's: each label with its value on one line.
    const double column = 32 + (595.28 - 64) / 2;
    // Positions are looked up for single words, so "invoice" stands for the label "Supplier
    // invoice". Such a word needn't be the first of its label, which is why its left edge is only
    // checked against the column's start and not for an exact place.
    const struct {
        QString label;
        QString value;
    } items[] = {
        {u"#"_s, u"PUR-20260317-0004"_s},
        {u"Date"_s, formatDate(purchase.receivedAt)},
        {u"invoice"_s, u"INV-778"_s},
        {u"Status"_s, u"Received"_s},
    };
    double previous = 0;
    for (const auto& item : items) {
        SCOPED_TRACE(qPrintable(item.label));
        const test::PdfWord label = test::findWord(words, item.label);
        const test::PdfWord value = test::findWord(words, item.value);
        // A word that was not found has page 0; its coordinates would say nothing, so the test
        // stops here.
        ASSERT_NE(label.page, 0);
        ASSERT_NE(value.page, 0);
        EXPECT_GE(label.xMin, column - 1);
        EXPECT_NEAR(value.xMin, column + 96, 1);
        EXPECT_NEAR(label.yMax, value.yMax, 1);
        // Vertical positions grow down the page, so each label must lie below the one before it.
        EXPECT_GT(label.yMin, previous);
        previous = label.yMin;
    }
    EXPECT_FALSE(text.contains(u"CANCELLED"_s));
}

TEST_F(PurchasePdfTest, OptionalRowsAppearOnlyWithTheirValues)
{
    // Blank text counts as no value: notes of two spaces and an empty reference must leave out
    // their rows just as missing ones do. One minor unit is the smallest discount that has to
    // bring its row back.
    const struct {
        const char* name;
        qint64 discount;
        std::optional<QString> notes;
        std::optional<QString> invoice;
        bool discountRow;
        bool notesSection;
        bool invoiceRow;
    } cases[] = {
        {"no discount, notes or reference", 0, std::nullopt, std::nullopt, false, false, false},
        {"blank notes and reference", 0, u"  "_s, u""_s, false, false, false},
        {"a discount of one minor unit", 1, u"Call first"_s, u"A-1"_s, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Purchase purchase = samplePurchase();
        purchase.discountAmount = c.discount;
        purchase.total = purchase.subtotal - c.discount;
        purchase.notes = c.notes;
        purchase.invoiceRef = c.invoice;
        const QString text = textOf(purchase);
        EXPECT_EQ(text.contains(u"Discount"_s), c.discountRow) << qPrintable(text);
        if (c.discountRow) {
            EXPECT_TRUE(text.contains(u"-"_s + formatMoney(1)));
        }
        EXPECT_EQ(text.contains(u"Notes"_s), c.notesSection);
        EXPECT_EQ(text.contains(u"Supplier invoice"_s), c.invoiceRow);
    }
}

TEST_F(PurchasePdfTest, CancelledPurchaseCarriesTheBadgeAndStatus)
{
    Purchase purchase = samplePurchase();
    purchase.status = u"cancelled"_s;
    const QString text = textOf(purchase);
    expectInOrder(text, {u"Purchase order"_s, u"CANCELLED"_s});
    expectInOrder(text, {u"Status"_s, u"Cancelled"_s});
    EXPECT_FALSE(text.contains(u"Received"_s));
    // The badge under the title, at the end of the row.
    const QList<test::PdfWord> words = test::pdfWords(file.path());
    const test::PdfWord title = test::findWord(words, u"order"_s);
    const test::PdfWord badge = test::findWord(words, u"CANCELLED"_s);
    EXPECT_GT(badge.yMin, title.yMax);
    // The badge's text ends 6 points inside the right margin: 595.28 - 32 - 6 = 557.28.
    EXPECT_NEAR(badge.xMax, 595.28 - 32 - 6, 1.5);
}

// The missing supplier id decides, not the party passed in: even with full supplier details given,
// the document must show the walk-in text and none of those details.
TEST_F(PurchasePdfTest, WalkInPurchaseNamesNoSupplierDetails)
{
    Purchase purchase = samplePurchase();
    purchase.supplierId.reset();
    for (const PurchasePdfParty& given : {kSupplier, PurchasePdfParty{}}) {
        const QString text = textOf(purchase, given);
        expectInOrder(text, {u"SUPPLIER"_s, u"Walk-in (cash)"_s, u"Product"_s});
        EXPECT_FALSE(text.contains(u"Fresh Farms"_s));
        EXPECT_FALSE(text.contains(u"Orchard"_s));
        EXPECT_FALSE(text.contains(u"0790"_s));
    }
}

TEST_F(PurchasePdfTest, OverpaidPurchaseOwesNothing)
{
    Purchase purchase = samplePurchase();
    // Paid is 12700 against a total of 12000. The plain difference would be -700, but the balance
    // has to stop at zero.
    purchase.paidAmount = purchase.total + 700;
    const QString text = textOf(purchase);
    expectInOrder(text, {u"Balance due"_s, formatMoney(0)});
    EXPECT_FALSE(text.contains(formatMoney(-700)));
}

TEST_F(PurchasePdfTest, ManyLinesRunOverPagesEachCountingThemAll)
{
    file.write(buildPurchasePdf(sampleLines(40), kProducts, samplePurchase(), kStore, kSupplier));
    const int pages = file.pageCount();
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const QString footer = u"Page %1 of %2"_s.arg(page).arg(pages);
        EXPECT_TRUE(file.text(page).contains(footer)) << qPrintable(footer);
    }
    EXPECT_TRUE(file.text(pages).contains(u"Balance due"_s));
    // Of the positions 0 to 39 the 20 odd ones are sugar, so a row lost or repeated at a page
    // break would change the count.
    EXPECT_EQ(file.text().count(u"Sugar"_s), 20) << "every line once";
}

// x positions (left edges, points) of a line's product, quantity, unit cost and line total.
QList<double> lineColumns(const QString& path)
{
    const QList<test::PdfWord> words = test::pdfWords(path);
    QList<double> x;
    for (const QString& text : {u"Tea"_s, u"7"_s, formatMoney(1234), formatMoney(8638)}) {
        // The amount may be split into words by its currency symbol; its digits are one word.
        test::PdfWord found = test::findWord(words, text);
        if (found.page == 0) {
            for (const test::PdfWord& word : words) {
                // The piece must hold the decimal point, because a lone symbol or digit elsewhere
                // on the page may also occur in the amount's text.
                if (text.contains(word.text) && word.text.contains(u'.')) {
                    found = word;
                    break;
                }
            }
        }
        // Doesn't stop the function, so the list keeps its four entries and the caller can index
        // them even after a failed lookup.
        EXPECT_NE(found.page, 0) << qPrintable(text);
        x.append(found.xMin);
    }
    return x;
}

TEST_F(PurchasePdfTest, ArabicInterfaceMirrorsTheTable)
{
    file.write(buildPurchasePdf(sampleLines(1), kProducts, samplePurchase(), kStore, kSupplier));
    const QList<double> ltr = lineColumns(file.path());
    ASSERT_EQ(ltr.size(), 4);
    EXPECT_TRUE(ltr[0] < ltr[1] && ltr[1] < ltr[2] && ltr[2] < ltr[3]) << "product at the left";

    // The builder takes the language in force when it runs, so the switch has to come before the
    // second build. The first document's columns were already measured, as the next write replaces
    // it.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    file.write(buildPurchasePdf(sampleLines(1), kProducts, samplePurchase(), kStore, kSupplier));
    const QList<double> rtl = lineColumns(file.path());
    ASSERT_EQ(rtl.size(), 4);
    EXPECT_TRUE(rtl[0] > rtl[1] && rtl[1] > rtl[2] && rtl[2] > rtl[3]) << "product at the right";
    EXPECT_GT(rtl[0], 595.28 / 2);

    // The store block at the right, the title at the left on the same line (its letters come
    // back one word each).
    const QList<test::PdfWord> words = test::pdfWords(file.path());
    const test::PdfWord store = test::findWord(words, u"Corner"_s);
    ASSERT_NE(store.page, 0);
    EXPECT_GT(store.xMin, 595.28 / 2);
    int titleLetters = 0;
    for (const test::PdfWord& word : words) {
        if (containsArabic(word.text) && std::abs(word.yMin - store.yMin) < 3) {
            ++titleLetters;
            EXPECT_LT(word.xMax, 595.28 / 2) << qPrintable(word.text);
        }
    }
    EXPECT_GE(titleLetters, 6);
    // Extraction may return Arabic letters in their joined presentation forms. Compatibility
    // normalization turns these into the plain letters the translations use, for example U+FEB7
    // into U+0634.
    const QString text = file.text().normalized(QString::NormalizationForm_KC);
    for (const QString& key :
        {u"purchases.pdfColProduct"_s, u"purchases.pdfBalanceDue"_s, u"purchases.pdfPaid"_s}) {
        for (const QString& word : trKey(key).split(u' ')) {
            EXPECT_TRUE(text.contains(word)) << qPrintable(word) << "\n" << qPrintable(text);
        }
    }
    EXPECT_TRUE(text.contains(u"PUR-20260317-0004"_s));
}

TEST_F(PurchasePdfTest, ArabicProductNameInAnEnglishDocumentReadsBackAsArabic)
{
    QHash<QString, QString> products = kProducts;
    products.insert(u"tea"_s, kArabicTea);
    file.write(buildPurchasePdf(sampleLines(2), products, samplePurchase(), kStore, kSupplier));
    const QString text = file.text().normalized(QString::NormalizationForm_KC);
    for (const QString& word : kArabicTea.split(u' ')) {
        EXPECT_TRUE(text.contains(word)) << qPrintable(word) << "\n" << qPrintable(text);
    }
    const std::optional<QFont> font = loadPdfFont();
    ASSERT_TRUE(font);
    // Font names inside a PDF are written without spaces and a subset has a prefix before its
    // name, so the family is stripped of spaces and searched for within the name.
    const QString family = font->family().remove(u' ');
    bool loadedFontUsed = false;
    for (const test::PdfFont& used : file.fonts()) {
        loadedFontUsed = loadedFontUsed || used.name.contains(family);
    }
    EXPECT_TRUE(loadedFontUsed) << "the Arabic name is drawn in " << qPrintable(family);
    // Left to right: the English labels keep the start at the left.
    const QList<test::PdfWord> words = test::pdfWords(file.path());
    EXPECT_LT(test::findWord(words, u"Corner"_s).xMin, test::findWord(words, u"Purchase"_s).xMin);
}

TEST_F(PurchasePdfTest, PrintingHandsTheBuiltBytesToThePrintDialogUnderThePurchaseNumber)
{
    auto dialogs = std::make_shared<test::ScriptedDialogService>();
    // Must be registered before savePurchasePdf runs, so that the jobs and documents land in this
    // object.
    services().registerPermanent<DialogService>(dialogs);
    // One answer for each of the two calls: the first prints and returns true, the second is
    // declined and returns false. Both appear in printJobs, but only the accepted one leaves a
    // document.
    dialogs->printAnswers << true << false;
    const Purchase purchase = samplePurchase();
    const QByteArray expected = buildPurchasePdf(sampleLines(2), kProducts, purchase, kStore, kSupplier);
    EXPECT_TRUE(test::await(savePurchasePdf(sampleLines(2), kProducts, purchase, kStore, kSupplier)));
    EXPECT_FALSE(test::await(savePurchasePdf(sampleLines(2), kProducts, purchase, kStore, kSupplier)));
    EXPECT_EQ(dialogs->printJobs,
        (QList<QString>{u"Purchase_PUR-20260317-0004"_s, u"Purchase_PUR-20260317-0004"_s}));
    ASSERT_EQ(dialogs->printedDocuments.size(), 1);
    file.write(dialogs->printedDocuments.first());
    EXPECT_TRUE(file.text().contains(u"Fresh Farms"_s));
    EXPECT_EQ(dialogs->printedDocuments.first().size(), expected.size());
}

} // namespace
} // namespace zavod

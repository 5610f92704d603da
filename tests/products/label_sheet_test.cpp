/*
 * Renders label sheets to PDF and checks them from outside: page count and size, extracted text,
 * and barcodes decoded from the rendered page. The fixture switches the shared application
 * language to English for each test and puts the former one back afterwards. Text checks go
 * through one helper that also checks the page count. The choice of font and direction is tested
 * directly on the function that makes a text, and font loading in a test that needs no language.
 */
#include "core/money.h"
#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "printing/pdf_fonts.h"
#include "printing/raster_image_reading.h"
#include "products/label_sheet.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kArabicName = u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s; // green tea

Product product(QString id, QString name, std::optional<QString> barcode, qint64 price)
{
    Product p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.barcode = std::move(barcode);
    p.salePrice = price;
    return p;
}

// A wrong page count is reported but does not stop the helper, so the caller still gets the text
// to compare.
QString sheetText(const QList<LabelPrintLine>& lines, const LabelText& text, int expectedPages = 1)
{
    test::PdfFile pdf;
    pdf.write(printLabelSheet(lines, text));
    EXPECT_EQ(pdf.pageCount(), expectedPages);
    return pdf.text();
}

// The letters of the text, in any order and as base letters, whatever forms the text holds.
QString sortedLetters(const QString& text)
{
    QString letters;
    // Extracted text may hold Arabic presentation forms. Compatibility normalisation turns U+FEF7,
    // a single ligature character, into the two letters lam and alef with hamza, so both sides
    // compare in the same alphabet.
    for (QChar c : text.normalized(QString::NormalizationForm_KC)) {
        if (c.isLetter()) {
            letters.append(c);
        }
    }
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The sheet's own texts in English.
class LabelSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The language belongs to a single instance shared by the whole process, so it has to be
        // remembered and restored or later tests would run in English.
        m_language = AppTranslations::instance().currentLanguage();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(m_language); }

private:
    QString m_language;
};

TEST_F(LabelSheetTest, TwentyOneLabelsFillAPageAndTheTwentySecondStartsAnother)
{
    const Product tea = product(u"p1"_s, u"Green tea"_s, u"5901234123457"_s, 1250);
    // Lines share one run of labels and do not start a page of their own: 20 + 2 gives 22 labels
    // and two pages, 42 + 1 gives 43 and three.
    const struct {
        QList<LabelPrintLine> lines;
        int pages;
    } cases[] = {
        {{{tea, 21, std::nullopt}}, 1},
        {{{tea, 20, std::nullopt}, {tea, 2, std::nullopt}}, 2},
        {{{tea, 42, std::nullopt}, {tea, 1, std::nullopt}}, 3},
    };
    for (const auto& c : cases) {
        test::PdfFile pdf;
        pdf.write(printLabelSheet(c.lines, {u"Corner shop"_s, true, true}));
        EXPECT_EQ(pdf.pageCount(), c.pages);
        EXPECT_TRUE(pdf.info().contains(u"595.276 x 841.89 pts (A4)"_s)) << pdf.info().toStdString();
    }
}

TEST_F(LabelSheetTest, TheSymbolsReadBackAsEanThirteenAndCodeOneTwentyEight)
{
    // The four products cover a valid EAN-13, the same digits with a wrong check digit, a product
    // without barcode that falls back to its id, and a one-character code. The last still gets a
    // symbol here, while the label printer writes such a code as text.
    const QString id = u"0b6f7c2e-41d9-4a57-9c3e-8f2d5a1b7e40"_s;
    const QList<LabelPrintLine> lines{
        {product(u"p1"_s, u"Green tea"_s, u"5901234123457"_s, 1250), 1, std::nullopt},
        {product(u"p2"_s, u"Black tea"_s, u"5901234123458"_s, 990), 1, std::nullopt},
        {product(id, u"Loose mint"_s, std::nullopt, 300), 1, std::nullopt},
        {product(u"p4"_s, u"Honey"_s, u"H"_s, 300), 1, std::nullopt},
    };
    test::PdfFile pdf;
    pdf.write(printLabelSheet(lines, {u"Corner shop"_s, true, true}));
    QTemporaryDir folder;
    const QImage page(pdf.renderFirstPage(folder.filePath(u"sheet"_s), 450));
    ASSERT_FALSE(page.isNull());
    QStringList read = test::decodeWithZbar(page, folder.path()).split(u'\n', Qt::SkipEmptyParts);
    // The decoder reports symbols in its own order, so both lists are sorted before they are
    // compared.
    read.sort();
    QStringList expected{u"5901234123457"_s, u"5901234123458"_s, id, u"H"_s};
    expected.sort();
    EXPECT_EQ(read, expected);
}

TEST_F(LabelSheetTest, NamesAndPricesAreTextOfTheSheetAnArabicNameIncluded)
{
    ProductVariant large;
    large.id = u"v1"_s;
    large.name = u"Large"_s;
    large.barcode = u"4006381333931"_s;
    // The variant's price differs from the 800 of its product, so the text shows which of the two
    // was printed.
    large.salePrice = 1575;
    const QString text
        = sheetText({{product(u"p1"_s, u"Green tea"_s, u"5901234123457"_s, 1250), 0, std::nullopt},
                        {product(u"p2"_s, u"Mug"_s, std::nullopt, 800), 1, large},
                        {product(u"p3"_s, kArabicName, std::nullopt, 990), 1, std::nullopt}},
            {u"Corner shop"_s, true, true});
    EXPECT_EQ(text.count(u"Green tea"_s), 1) << "a count of 0 prints one label";
    EXPECT_TRUE(text.contains(formatMoney(1250, false)));
    EXPECT_TRUE(text.contains(u"Mug — Large"_s));
    EXPECT_TRUE(text.contains(formatMoney(1575, false)));
    EXPECT_FALSE(text.contains(formatMoney(800, false))) << "a variant label carries the variant's price";
    EXPECT_TRUE(text.contains(formatMoney(990, false)));
    EXPECT_EQ(text.count(u"Corner shop"_s), 3);
    // Letters are sorted by code point, so Latin ones come first and the Arabic ones form one
    // unbroken run that a plain search can find. Reading order in the PDF therefore does not
    // matter.
    EXPECT_TRUE(sortedLetters(text).contains(sortedLetters(kArabicName).remove(u' '))) << text.toStdString();
}

TEST_F(LabelSheetTest, TheOptionsLeaveOutNameAndPriceAndAnEmptyChoiceSaysSo)
{
    const QList<LabelPrintLine> lines{
        {product(u"p1"_s, u"Green tea"_s, u"5901234123457"_s, 1250), 1, std::nullopt}};
    const QString bare = sheetText(lines, {QString(), false, false});
    EXPECT_FALSE(bare.contains(u"Green tea"_s));
    EXPECT_FALSE(bare.contains(formatMoney(1250, false)));
    EXPECT_TRUE(bare.contains(u"5901234123457"_s)) << "the symbol's own text";

    const QString none = sheetText({}, {u"Corner shop"_s, true, true});
    // The whole page must equal the message, so the heading passed in is not printed when there
    // are no labels.
    EXPECT_EQ(none.trimmed(), u"No labels selected"_s);
}

TEST_F(LabelSheetTest, TextsBeyondLatinOneTakeTheLabelFontAndArabicRunsRightToLeft)
{
    const std::optional<QFont> labelFont = loadLabelFonts();
    ASSERT_TRUE(labelFont) << "the Noto or DejaVu fonts are installed";
    EXPECT_EQ(loadLabelFonts()->family(), labelFont->family()) << "looked for once";
    const QString defaultFamily = QFont().family();
    // Accented Latin-1 text keeps the default font, while Cyrillic takes the label font and still
    // runs left to right. A single Arabic ligature in an otherwise Latin text is enough for right
    // to left. Without a label font the direction is still set and the family stays the default.
    const struct {
        QString text;
        bool withFont;
        QString family;
        Qt::LayoutDirection direction;
    } cases[] = {
        {u"Green tea"_s, true, defaultFamily, Qt::LeftToRight},
        {u"Caf\u00E9 cr\u00E8me"_s, true, defaultFamily, Qt::LeftToRight},
        {kArabicName, true, labelFont->family(), Qt::RightToLeft},
        {u"Tea \uFEF7"_s, true, labelFont->family(), Qt::RightToLeft},
        {u"\u0427\u0430\u0439"_s, true, labelFont->family(), Qt::LeftToRight},
        {kArabicName, false, defaultFamily, Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const PdfLabelText made
            = pdfLabelText(c.text, c.withFont ? labelFont : std::nullopt, {9, true, QColor(97, 97, 97)});
        EXPECT_EQ(made.font.family(), c.family);
        EXPECT_EQ(made.direction, c.direction);
        EXPECT_TRUE(made.font.bold());
        EXPECT_DOUBLE_EQ(made.font.pointSizeF(), 9.0);
        EXPECT_EQ(made.color, QColor(97, 97, 97));
    }
}

TEST(LabelFontsTest, TheFirstFileThatLoadsIsTheFont)
{
    QTemporaryDir folder;
    const QString broken = folder.filePath(u"broken.ttf"_s);
    // This file exists but holds no font, so it tests a failed load, unlike the missing path.
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font");
    file.close();
    const QString dejavu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
    // Both unusable candidates come first, so a result proves that the search goes on after a
    // failure. The third needs DejaVu Sans installed at this path.
    const std::optional<QFont> font = loadFirstFontFile({folder.filePath(u"missing.ttf"_s), broken, dejavu});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), u"DejaVu Sans"_s);
    EXPECT_FALSE(loadFirstFontFile({broken, folder.filePath(u"missing.ttf"_s)}));
}

} // namespace
} // namespace zavod

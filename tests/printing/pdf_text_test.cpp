/*
 * Checks how text picks its font and direction in a PDF: containsArabic decides whether a text
 * needs the special face, PdfFontLookup finds that face among candidate files, and pdfArabicStyle
 * and pdfText put it into a style. The last test follows such a style into PdfDocument::font.
 * Several tests read fonts installed on the machine, so they fail where those are absent.
 */
#include "printing/pdf_document.h"
#include "printing/pdf_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Used both as the source for copies under other names and as a font file in its own right.
const QString kDejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_s;
const QString kArabicName = u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s;

// The cases take the first and last characters of the accepted ranges and neighbours just outside
// them. U+0750 stands behind an x and U+0634 between Latin words, so one Arabic character at any
// position is enough. Forms B are accepted only up to U+FEFC, because the block ends with U+FEFF,
// the byte order mark, which is no letter.
TEST(PdfTextTest, ArabicScriptIsTheFiveArabicBlocksOnly)
{
    const struct {
        const char* name;
        QString text;
        bool arabic;
    } cases[] = {
        {"first of the base block", u"\u0600"_s, true},
        {"last of the base block", u"\u06FF"_s, true},
        {"supplement", u"x\u0750"_s, true},
        {"end of the supplement", u"\u077F"_s, true},
        {"extension A", u"\u08A0"_s, true},
        {"end of extension A", u"\u08FF"_s, true},
        {"presentation forms A", u"\uFB50"_s, true},
        {"end of presentation forms A", u"\uFDFF"_s, true},
        {"presentation forms B", u"\uFE70"_s, true},
        {"last letter of forms B", u"\uFEFC"_s, true},
        {"one in a Latin text", u"Tea \u0634 42"_s, true},
        {"past the letters of forms B", u"\uFEFD"_s, false},
        {"Syriac", u"\u0700"_s, false},
        {"between the supplement and extension A", u"\u0780"_s, false},
        {"digits", u"0123456789"_s, false},
        {"Latin", u"Green tea"_s, false},
        {"Hebrew", u"\u05D0"_s, false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsArabic(c.text), c.arabic) << c.name;
    }
}

TEST(PdfTextTest, TheFontLookupTakesTheFirstUsableFileAndLooksOnlyOnce)
{
    ASSERT_TRUE(QFile::exists(kDejaVu)) << "the DejaVu fonts are installed";
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"segoeui.ttf"_s);
    const QString present = dir.filePath(u"tahoma.ttf"_s);
    ASSERT_TRUE(QFile::copy(kDejaVu, present));
    const QString notAFont = dir.filePath(u"arial.ttf"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before the lookup tries to
        // load it.
        QFile file(notAFont);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a font");
    }

    int asked = 0;
    // The lookup gets a function and not a list, so the counter can show that the candidates are
    // asked for only when searching. The usable file stands last, behind both kinds of failure.
    PdfFontLookup found([&] {
        ++asked;
        return QStringList{missing, notAFont, present};
    });
    const std::optional<QFont> font = found.font();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), u"DejaVu Sans"_s) << "the file after a missing and an unreadable one";
    ASSERT_TRUE(QFile::remove(present));
    EXPECT_EQ(found.font(), font) << "the same font again, though its file has gone";
    EXPECT_EQ(asked, 1);

    int askedNone = 0;
    PdfFontLookup none([&] {
        ++askedNone;
        return QStringList{missing, notAFont};
    });
    EXPECT_FALSE(none.font());
    // This makes the first candidate a good font, so a second search would succeed and give itself
    // away.
    ASSERT_TRUE(QFile::copy(kDejaVu, missing));
    EXPECT_FALSE(none.font()) << "a failed search is not repeated, though a file has come";
    EXPECT_EQ(askedNone, 1);
}

TEST(PdfTextTest, TheProgramsFontIsTheLabelSheetsFont)
{
    const std::optional<QFont> font = loadPdfFont();
    ASSERT_TRUE(font) << "the Noto or DejaVu fonts are installed";
    // Both loaders must arrive at an equal font, and calling loadPdfFont again must not change the
    // answer.
    EXPECT_EQ(font, loadLabelFonts());
    EXPECT_EQ(loadPdfFont(), font);
}

TEST(PdfTextTest, OnlyArabicTextTakesTheFontAndRunsRightToLeft)
{
    // The cases check only whether a face is set, so a font made from a family name is enough
    // here.
    QFont face(u"DejaVu Sans"_s);
    // Bold and leftToRight differ from a plain style, so the checks below notice if either is lost
    // or replaced on the way.
    const PdfTextStyle base{.size = 10, .bold = true, .direction = PdfTextDirection::leftToRight};
    const struct {
        const char* name;
        QString text;
        std::optional<QFont> font;
        bool takesFont;
        PdfTextDirection direction;
    } cases[] = {
        {"Arabic with a font", kArabicName, face, true, PdfTextDirection::ownLetters},
        {"Arabic among Latin with a font", u"Tea "_s + kArabicName, face, true, PdfTextDirection::ownLetters},
        {"Arabic without a font", kArabicName, std::nullopt, false, PdfTextDirection::ownLetters},
        {"Latin with a font", u"Green tea"_s, face, false, PdfTextDirection::leftToRight},
        {"digits with a font", u"1,250.00"_s, face, false, PdfTextDirection::leftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two functions differ on direction: pdfArabicStyle may add the face but leaves the
        // direction as given, while pdfText also switches Arabic text to ownLetters. That switch
        // depends on the text alone, so it happens even when there is no font to use.
        const PdfTextStyle styled = pdfArabicStyle(c.text, base, c.font);
        EXPECT_EQ(styled.face.has_value(), c.takesFont);
        EXPECT_EQ(styled.direction, PdfTextDirection::leftToRight) << "the style's direction is its own";
        const PdfCell cell = pdfText(c.text, c.font, base);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.style.face.has_value(), c.takesFont);
        EXPECT_EQ(cell.style.direction, c.direction);
        EXPECT_EQ(cell.style.size, 10);
        EXPECT_TRUE(cell.style.bold);
    }
    EXPECT_EQ(pdfText(u"Tea"_s, face).style.direction, PdfTextDirection::page) << "by default the page's";
}

TEST(PdfTextTest, TheDocumentDrawsAStylesFaceAtItsSizeAndWeight)
{
    const std::optional<QFont> dejaVu = loadFirstFontFile({kDejaVu});
    ASSERT_TRUE(dejaVu);
    const PdfDocumentSetup setup{.margins = QMarginsF(32, 32, 32, 32), .fonts = loadPdfFonts()};
    // The document is reached through the reference given to this callback, so the font checks are
    // made inside it.
    PdfDocument::write(setup, [&](PdfDocument& document) {
        const PdfCell arabic = pdfText(kArabicName, dejaVu, PdfTextStyle{.size = 12, .bold = true});
        // The face supplies the family only; size 12 and bold come from the style.
        const QFont drawn = document.font(arabic.text, arabic.style);
        EXPECT_EQ(drawn.family(), u"DejaVu Sans"_s);
        EXPECT_EQ(drawn.pointSizeF(), 12);
        EXPECT_TRUE(drawn.bold());
        const PdfCell latin = pdfText(u"Green tea"_s, dejaVu, PdfTextStyle{.size = 12});
        EXPECT_EQ(
            document.font(latin.text, latin.style).family(), loadPdfFonts().font(latin.text, 12).family())
            << "Latin text keeps the document's face";
    });
}

} // namespace
} // namespace zavod

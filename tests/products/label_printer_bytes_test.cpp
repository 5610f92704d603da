/*
 * Compares the byte stream for a label printer with the ESC/POS commands expected for given
 * products, copies and options. Most expectations are built as raw command bytes and searched for
 * in the finished job, while the texts of a label are read back as raster pictures. Jobs made with
 * no texts hold no picture, so their commands can be searched directly. Where texts are on,
 * pictures are cut out first or parsed on their own.
 */
#include "printing/raster_image_reading.h"
#include "products/label_printer_bytes.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// At 36 characters the id needs 38 Code 128 symbols of 11 modules plus a 13-module stop, 431 in
// all. Two dots per module would take 862 dots, more than the 572 available, hence width 1 in the
// table below.
const QString kProductId = u"0b6f7c2e-41d9-4a57-9c3e-8f2d5a1b7e40"_s;

Product productWith(std::optional<QString> barcode, QString name = u"Green tea"_s, qint64 price = 1250)
{
    Product product;
    product.id = kProductId;
    product.name = std::move(name);
    product.barcode = std::move(barcode);
    product.salePrice = price;
    return product;
}

// Puts the GS byte before a command. Without further bytes the result is a prefix that matches the
// command with whatever argument, which is how tests show that a command is absent.
QByteArray gs(char command, QByteArray rest = {})
{
    return QByteArray("\x1d", 1).append(command).append(rest);
}

// An empty heading with both flags off leaves no text to draw, so the job carries the code alone.
const LabelText kBarcodeOnly{QString(), false, false};

QByteArray labelJob(
    const QList<LabelPrintLine>& lines, bool autoCut = false, const LabelText& text = kBarcodeOnly)
{
    return printLabelsToPrinter(lines, autoCut, text);
}

// The job with every raster picture taken out, so that counting commands cannot hit picture dots.
QByteArray withoutPictures(const QByteArray& job)
{
    QByteArray out = job;
    const QByteArray head("\x1d\x76\x30\x00", 4);
    // The search resumes at the same position after a removal, because the bytes behind the
    // picture have moved up to it.
    for (qsizetype at = out.indexOf(head); at >= 0; at = out.indexOf(head, at)) {
        // The cast keeps bytes from 0x80 up positive: a height byte of 200 read as a signed char
        // would be -56 and spoil the size.
        const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(out.at(i)); };
        // Width in bytes and height in dots follow the four command bytes, low byte first. A
        // picture 72 bytes wide and 40 dots high has 2880 data bytes, so 2888 are removed with its
        // header.
        const qsizetype widthBytes = byteAt(at + 4) | (byteAt(at + 5) << 8);
        const qsizetype size = widthBytes * (byteAt(at + 6) | (byteAt(at + 7) << 8));
        out.remove(at, 8 + size);
    }
    return out;
}

// A case fills either the symbol or the text, and an empty symbol sends the test down the text
// branch.
struct CodeCase {
    QString code;
    QByteArray symbol; // the GS k command expected, empty for none
    std::optional<int> moduleWidth; // the GS w value sent before it, none for none sent
    QByteArray text; // the code printed as text instead, empty for none
};

TEST(LabelPrinterBytesTest, TheCodeBecomesTheSymbolItCanBeOrText)
{
    // 11 × 50 + 13 = 563 modules still fit 572 dots at one dot each; one character more does not.
    const QString longest = QString(48, u'K');
    // 5901234123457 has a valid EAN-13 check digit and goes out as 13 digits ended by a NUL.
    // Ending in 8 it fails the check and becomes Code 128, with a length byte of 15 for "{B" plus
    // 13 characters. A brace in the data is doubled, so a{b counts 2 + 4 = 6. The byte 0x02 stands
    // in its own literal, since the digits after it would otherwise join the hex escape.
    const CodeCase cases[] = {
        {u"5901234123457"_s,
            gs('k',
                QByteArray("\x02"
                           "5901234123457",
                    14)
                    .append('\0')),
            std::nullopt, {}},
        {u"5901234123458"_s, gs('k', QByteArray("\x49\x0f{B5901234123458", 17)), 2, {}},
        {kProductId, gs('k', QByteArray("\x49\x26{B", 4) + kProductId.toLatin1()), 1, {}},
        {u"AB"_s, gs('k', QByteArray("\x49\x04{BAB", 6)), 3, {}},
        {u"a{b"_s, gs('k', QByteArray("\x49\x06{Ba{{b", 8)), 3, {}},
        {longest, gs('k', QByteArray("\x49\x32{B", 4) + longest.toLatin1()), 1, {}},
        {u"7"_s, {}, std::nullopt, "7\n"},
        {QString(49, u'K'), {}, std::nullopt, QString(49, u'K').toLatin1() + '\n'},
        {u"x\u20ACy"_s, {}, std::nullopt, "x?y\n"},
        {u"caf\u00E9"_s, {}, std::nullopt, "caf\xE9\n"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QByteArray job = labelJob({{productWith(c.code), 1, std::nullopt}});
        EXPECT_TRUE(job.startsWith("\x1b\x40"));
        EXPECT_TRUE(job.endsWith("\x1b\x64\x01"));
        EXPECT_FALSE(job.contains(gs('v', "0"))) << "no texts, no picture";
        // A code that cannot be a symbol must leave no barcode command of any kind, only its
        // characters in Latin-1 with a question mark for those outside it.
        if (c.symbol.isEmpty()) {
            EXPECT_FALSE(job.contains(gs('k')));
            EXPECT_TRUE(job.contains(c.text));
            continue;
        }
        const qsizetype at = job.indexOf(c.symbol);
        ASSERT_GE(at, 0);
        EXPECT_TRUE(job.endsWith(c.symbol + "\x1b\x64\x01"));
        // Text position, height and module width must come before the symbol, as the printer
        // applies them to barcodes that follow.
        const QByteArray setup = job.left(at);
        EXPECT_TRUE(setup.contains(gs('H', "\x02")));
        EXPECT_TRUE(setup.contains(gs('h', "\x3c")));
        if (c.moduleWidth) {
            EXPECT_TRUE(setup.contains(gs('w', QByteArray(1, static_cast<char>(*c.moduleWidth)))));
        } else {
            // EAN-13 jobs send no module width at all.
            EXPECT_FALSE(setup.contains(gs('w')));
        }
    }
}

TEST(LabelPrinterBytesTest, AVariantIsLabelledWithItsOwnCodeAndAProductWithoutBarcodeWithItsId)
{
    ProductVariant variant;
    variant.id = u"variant-1"_s;
    variant.barcode = u"  5901234123457 "_s;
    // Surrounding blanks are trimmed before the code is used. A variant with a blank barcode falls
    // back to its own id, not to the product's barcode, which would label the wrong item.
    EXPECT_EQ(labelCode({productWith(u"4006381333931"_s), 1, variant}), u"5901234123457"_s);
    variant.barcode = u"  "_s;
    EXPECT_EQ(labelCode({productWith(u"4006381333931"_s), 1, variant}), u"variant-1"_s);
    EXPECT_EQ(labelCode({productWith(u" "_s), 1, std::nullopt}), kProductId);
    EXPECT_EQ(labelCode({productWith(std::nullopt), 1, std::nullopt}), kProductId);
    variant.name = u"Large"_s;
    EXPECT_EQ(labelTitle({productWith(std::nullopt), 1, variant}), u"Green tea — Large"_s);
}

TEST(LabelPrinterBytesTest, CopiesRepeatTheLabelAndEachIsCutOffWhenAskedTo)
{
    const QByteArray symbol = gs('k',
        QByteArray("\x02"
                   "5901234123457",
            14)
            .append('\0'));
    // The cut comes after five line feeds.
    const QByteArray cut = QByteArray(5, '\n') + gs('V', "0");
    const struct {
        int copies;
        bool autoCut;
        int labels;
        QByteArray each;
    } cases[] = {
        {0, false, 1, symbol + "\x1b\x64\x01"},
        {-2, true, 1, symbol + "\x1b\x64\x01" + cut},
        {3, true, 3, symbol + "\x1b\x64\x01" + cut},
        {3, false, 3, symbol + "\x1b\x64\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, cut " << c.autoCut);
        const QByteArray job
            = withoutPictures(labelJob({{productWith(u"5901234123457"_s), c.copies, std::nullopt}}, c.autoCut,
                {u"Corner shop"_s, true, true}));
        EXPECT_EQ(job.count(symbol), c.labels);
        // Counting the whole tail shows that feed and cut follow each symbol directly, which
        // separate counts of the commands would not.
        EXPECT_EQ(job.count(c.each), c.labels);
        EXPECT_EQ(job.count(gs('V', "0")), c.autoCut ? c.labels : 0);
        EXPECT_EQ(job.count("\x1b\x64\x01"), c.labels);
        EXPECT_TRUE(job.endsWith(c.each));
    }
}

TEST(LabelPrinterBytesTest, TheTextsAreOnePictureFiveHundredSeventySixDotsWidePerCopy)
{
    // Two copies of the first line and one of the second make three labels, so three pictures are
    // expected whether one text or all are on.
    const QList<LabelPrintLine> lines{{productWith(u"5901234123457"_s), 2, std::nullopt},
        {productWith(std::nullopt, u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s, 900), 1, std::nullopt}};
    const struct {
        LabelText text;
        int pictures;
    } cases[] = {
        {{QString(), false, false}, 0},
        {{u"Corner shop"_s, false, false}, 3},
        {{QString(), true, false}, 3},
        {{QString(), false, true}, 3},
        {{u"Corner shop"_s, true, true}, 3},
    };
    for (const auto& c : cases) {
        const QList<test::RasterCommand> pictures = test::rasterCommands(labelJob(lines, true, c.text));
        ASSERT_EQ(pictures.size(), c.pictures);
        for (const test::RasterCommand& picture : pictures) {
            // 576 dots at eight to the byte make 72 bytes.
            EXPECT_EQ(picture.widthBytes, 72);
        }
        if (c.pictures > 0) {
            EXPECT_EQ(pictures[0].picture, pictures[1].picture) << "every copy the same picture";
        }
    }
    // Header, bold name and double-size price stack up.
    const QList<test::RasterCommand> all
        = test::rasterCommands(labelJob(lines, true, {u"Corner shop"_s, true, true}));
    const QList<test::RasterCommand> header
        = test::rasterCommands(labelJob(lines, true, {u"Corner shop"_s, false, false}));
    EXPECT_GT(all[0].height, header[0].height * 2);
}

TEST(LabelPrinterBytesTest, AnArabicNameStaysCentredOnTheLabel)
{
    const QList<test::RasterCommand> pictures = test::rasterCommands(labelJob(
        {{productWith(std::nullopt, u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s), 1, std::nullopt}},
        false, {QString(), false, true}));
    ASSERT_EQ(pictures.size(), 1);
    const QImage& picture = pictures[0].picture;
    // The bounds start inverted, so the first dark dot sets both. On a blank picture they stay at
    // the width and -1, and the check below fails.
    int left = picture.width();
    int right = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GT(right, left);
    // The middle of the 576 dots is 288; the tolerance of 6 dots leaves room for uneven glyph
    // edges.
    EXPECT_NEAR((left + right) / 2.0, 288.0, 6.0);
}

} // namespace
} // namespace zavod

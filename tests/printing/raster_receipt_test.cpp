/*
 * Checks receipts printed as pictures, from the single blocks up to the finished job. Some tests
 * build the layout, a list of blocks stacked downwards, and examine its blocks; others read the
 * picture back out of the job's bytes and compare it with such a layout. Logos are checked for
 * size, placement and renewal when their file changes. The last fixture runs the whole service
 * with stored settings, including the cases where a logo or the raster picture fails and a plainer
 * receipt must still come out.
 */
#include "core/translations.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/escpos_generator.h"
#include "printing/printer_config.h"
#include "printing/printer_service.h"
#include "printing/raster_receipt.h"
#include "printing/raster_receipt_paragraph.h"
#include "printing/receipt_logo.h"
#include "printing/text_receipt.h"
#include "raster_image_reading.h"
#include "support/hostile_files.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The dots across 80 mm paper, 72 bytes of 8.
constexpr int kWide = 576;
// Blocks have 560 dots to fill, since 8 stay free on each side.
constexpr qreal kContent = kWide - 16;

// A sale whose sums agree, in cents: 2 * 150 + 500 = 800, and 1000 paid gives 200 back. The first
// line has a variant and two add-ons, one with a price and one free, so it also produces sub-rows;
// the second line has none. The date is fixed, which lets two receipts be compared byte for byte.
Receipt sampleSale(const QString& productName = u"Tea"_s)
{
    Receipt r;
    r.storeName = u"Corner Shop"_s;
    r.storePhone = u"555-0100"_s;
    r.number = u"INV-20240101-0001"_s;
    r.date = QDateTime(QDate(2024, 1, 1), QTime(14, 5), Qt::UTC);
    r.cashierName = u"Sara"_s;
    r.lines = {{productName, 2, 150, 300, u"Green"_s,
                   {{u"a1"_s, u"Extras"_s, u"Lemon"_s, 25}, {u"a2"_s, u"Extras"_s, u"Mint"_s, 0}}},
        {u"Cake"_s, 1, 500, 500, std::nullopt, {}}};
    r.subtotal = 800;
    r.total = 800;
    r.payments = {{u"Cash"_s, 1000}};
    r.change = 200;
    r.footer = u"Thank you"_s;
    return r;
}

// The sum of the blocks' heights and the top of the last block.
std::pair<qreal, qreal> stackHeights(const RasterLayout& layout)
{
    qreal total = 0;
    qreal lastTop = 0;
    for (const auto& block : layout) {
        // The first block starts below a margin of 8. With heights of 100 and 50 the total is 150
        // and the last top is 108.
        lastTop = 8 + total;
        total += block->height(kContent);
    }
    return {total, lastTop};
}

// Where the paragraph painted dark pixels, as the leftmost and rightmost dark columns.
std::pair<int, int> darkColumns(const QImage& image)
{
    // An image without dark pixels gives its width and -1, so left is then greater than right.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    useRasterTextResolution(image);
    // A new QImage has undefined pixels; without the fill, darkColumns could find dark ones that
    // nobody painted.
    image.fill(Qt::white);
    return image;
}

// Saves the picture for a person to look at when the run names a folder for it.
void keepForViewing(const QImage& picture, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZAVOD_RECEIPT_PNG_DIR");
    if (!folder.isEmpty()) {
        // The result of saving is ignored, so a folder that cannot be written does not fail a
        // test.
        picture.save(QDir(folder).filePath(name), "PNG");
    }
}

class RasterReceiptTest : public ::testing::Test {
protected:
    // The language belongs to the whole process. It is set both before and after each test, so a
    // test that switches to Arabic cannot affect the next one, even when it stops early.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }

    // Only the paper and the language vary; the rest of the configuration keeps its defaults, so
    // the barcode is shown and the paper is cut.
    static QByteArray build(const Receipt& receipt, int paper, const QString& language)
    {
        PrinterConfig config;
        config.paperWidthMm = paper;
        return buildRasterReceipt(receipt, config, loadEscPosCapabilityProfile(u"default"_s), {}, language);
    }
};

TEST_F(RasterReceiptTest, OneImageAsWideAsThePaperAndAsHighAsItsBlocks)
{
    for (const auto& [paper, widthBytes] : {std::pair{80, 72}, std::pair{58, 48}}) {
        const QByteArray job = build(sampleSale(), paper, u"en"_s);
        EXPECT_TRUE(job.startsWith(QByteArray("\x1b\x40", 2)));
        const QList<test::RasterCommand> images = test::rasterCommands(job, false);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images.at(0).widthBytes, widthBytes);
        const int width = widthBytes * 8;
        // The layout is built again with the arguments the job should have used: left to right,
        // with a barcode, and as wide as the picture. Its heights then predict the height of the
        // printed image.
        const RasterLayout layout
            = layoutRasterReceipt(sampleSale(), ReceiptLabels::translated(), u"en"_s, false, true, width);
        qreal total = 0;
        for (const auto& block : layout) {
            total += block->height(width - 16);
        }
        // The margin of 8 comes above and below the blocks, and a fraction of a dot is rounded up
        // so that the last block is not cut off.
        EXPECT_EQ(images.at(0).height, static_cast<int>(std::ceil(8 + total + 8)));
        EXPECT_TRUE(job.endsWith(QByteArray("\x1d\x56\x30", 3)));
    }
}

TEST_F(RasterReceiptTest, TheBarcodeRegionDecodesToTheInvoiceNumber)
{
    QTemporaryDir folder;
    const QByteArray job = build(sampleSale(), 80, u"en"_s);
    const QList<test::RasterCommand> images = test::rasterCommands(job);
    ASSERT_EQ(images.size(), 1);
    const RasterLayout layout
        = layoutRasterReceipt(sampleSale(), ReceiptLabels::translated(), u"en"_s, false, true, kWide);
    // The barcode is the last block, which is why the top of the last block locates it in the
    // picture.
    const auto* barcode = dynamic_cast<const RasterBarcodeBlock*>(layout.back().get());
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->moduleWidth(), 2);
    EXPECT_EQ(barcode->barHeight(), 80);
    // The bars start 12 dots below the top of their block, and rounding up makes the crop begin
    // inside them. Only the height of the bars is copied, so no text gets into what the decoder
    // sees.
    const int top = static_cast<int>(std::ceil(stackHeights(layout).second + 12));
    const QImage bars = images.at(0).picture.copy(0, top, kWide, barcode->barHeight());
    EXPECT_EQ(test::decodeWithZbar(bars, folder.path()), u"INV-20240101-0001"_s);
}

TEST_F(RasterReceiptTest, ArabicMirrorsRowsAndTheItemTable)
{
    // The language has to be set before ReceiptLabels::translated is called, or the labels would
    // be English ones.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    const QString arabicName = u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s;
    const Receipt receipt = sampleSale(arabicName);
    const QImage picture = rasterizeReceipt(receipt, ReceiptLabels::translated(), u"ar"_s, true, true, kWide);
    keepForViewing(picture, u"receipt-ar.png"_s);

    const RasterLayout layout
        = layoutRasterReceipt(receipt, ReceiptLabels::translated(), u"ar"_s, true, true, kWide);
    const RasterItemTable* table = nullptr;
    for (const auto& block : layout) {
        // Keeps the first table found and passes over the blocks after it.
        table = table ? table : dynamic_cast<const RasterItemTable*>(block.get());
    }
    ASSERT_NE(table, nullptr);
    // columnAt maps a place counted from the left to a column of the data, so in Arabic the four
    // columns appear in reverse.
    EXPECT_EQ(table->columnAt(0), 3); // the line total on the left
    EXPECT_EQ(table->columnAt(3), 0);
    // The paragraph is given no direction, only an alignment; it has to find the direction from
    // its text.
    EXPECT_TRUE(RasterParagraph(arabicName, 23, false, Qt::AlignRight, 200).isRightToLeft());

    // A label alone lands on the right half in right-to-left rows and on the left half otherwise.
    for (const bool rightToLeft : {true, false}) {
        QImage row = blank(kWide, 40);
        QPainter painter(&row);
        // With an empty value only the label leaves dark pixels, so their columns show which side
        // it was put on. The middle of the row is at 8 + 280 = 288.
        RasterRowBlock(u"Cashier"_s, QString(), false, 23, rightToLeft).paint(painter, 0, kContent);
        painter.end();
        const auto [left, right] = darkColumns(row);
        if (rightToLeft) {
            EXPECT_GT(left, 8 + kContent / 2);
        } else {
            EXPECT_LT(right, 8 + kContent / 2);
        }
    }
}

TEST_F(RasterReceiptTest, EnglishWithAnArabicProductNameKeepsTheTableLeftToRight)
{
    const QString arabicName = u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s;
    const Receipt receipt = sampleSale(arabicName);
    keepForViewing(rasterizeReceipt(receipt, ReceiptLabels::translated(), u"en"_s, false, true, kWide),
        u"receipt-en.png"_s);
    const RasterLayout layout
        = layoutRasterReceipt(receipt, ReceiptLabels::translated(), u"en"_s, false, true, kWide);
    for (const auto& block : layout) {
        if (const auto* table = dynamic_cast<const RasterItemTable*>(block.get())) {
            EXPECT_EQ(table->columnAt(0), 0);
            // Row 0 is the header, so the first product is in row 1. The layout's direction
            // follows the receipt's language and not the script of a product name.
            EXPECT_EQ(table->rows().at(1).cells.at(0), arabicName);
        }
    }
}

TEST_F(RasterReceiptTest, ALongPriceShrinksInHalfPixelsDownTo12)
{
    // The width left for a price: 23 percent of 560 less 10 for padding is 118.8.
    const qreal width = 0.23 * kContent - 10;
    const QString price = u"$12,345,678.90"_s;
    // Makes sure that the price is really too wide at size 23; otherwise the checks of shrinking
    // would prove nothing.
    ASSERT_GT(RasterParagraph(price, 23, false, Qt::AlignRight, width).singleLineWidth(), width);
    const RasterParagraph somewhat = RasterParagraph::fitted(price, 23, false, Qt::AlignRight, width);
    EXPECT_LT(somewhat.size(), 23);
    EXPECT_GE(somewhat.size(), 12);
    // Twice the size must be a whole number, as for 17.5, where 35 is left.
    EXPECT_EQ(std::fmod(somewhat.size() * 2, 1.0), 0.0);
    EXPECT_EQ(somewhat.lineCount(), 1);
    EXPECT_LE(somewhat.singleLineWidth(), width + 0.01);
    // Shrinking stops at 12 even for a price this long, so that it stays readable.
    const RasterParagraph huge
        = RasterParagraph::fitted(u"$1,234,567,890,123,456.00"_s, 23, false, Qt::AlignRight, width);
    EXPECT_EQ(huge.size(), 12);
    const RasterParagraph fits = RasterParagraph::fitted(u"$1.00"_s, 23, false, Qt::AlignRight, width);
    EXPECT_EQ(fits.size(), 23);
    // An ordinary paragraph, as opposed to a fitted one, keeps its size and breaks into lines. Its
    // width here is 0.36 * 560 - 10 = 191.6.
    const RasterParagraph name(
        QString(60, u'x') + u" long product"_s, 23, false, Qt::AlignLeft, 0.36 * kContent - 10);
    EXPECT_GT(name.lineCount(), 1);
}

TEST_F(RasterReceiptTest, SubRowsHaveNoRuleBetweenThem)
{
    Receipt receipt = sampleSale();
    // Only the tea stays, so the table has five rows: the header, the product, its variant and its
    // two add-ons.
    receipt.lines.removeLast();
    const RasterLayout layout
        = layoutRasterReceipt(receipt, ReceiptLabels::translated(), u"en"_s, false, false, kWide);
    const RasterItemTable* table = nullptr;
    for (const auto& block : layout) {
        table = table ? table : dynamic_cast<const RasterItemTable*>(block.get());
    }
    ASSERT_NE(table, nullptr);
    QList<bool> subRows;
    for (const RasterTableRow& row : table->rows()) {
        subRows.append(row.subRow);
    }
    EXPECT_EQ(subRows, QList<bool>({false, false, true, true, true}));
    EXPECT_EQ(table->rows().at(2).cells.at(0), u"Green"_s);
    EXPECT_EQ(table->rows().at(3).cells.at(0), u"+ Lemon"_s);
    EXPECT_EQ(table->rows().at(3).cells.at(2), u"$0.25"_s);
    EXPECT_EQ(table->rows().at(4).cells.at(2), u""_s); // the free add-on has no price

    // Four spare rows at the bottom keep the last rule from falling outside the picture.
    QImage picture = blank(kWide, static_cast<int>(std::ceil(table->height(kContent))) + 4);
    QPainter painter(&picture);
    table->paint(painter, 0, kContent);
    painter.end();
    int rules = 0;
    bool inRule = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool full = true;
        // A pixel row belongs to a rule when it is dark all the way across. The outer 12 columns
        // are left out, and the gaps between letters keep a row of text from counting.
        for (int x = 12; x < kWide - 12 && full; ++x) {
            full = qGray(picture.pixel(x, y)) < 128;
        }
        // A rule may be several pixels thick, so only the first dark row of a run is counted.
        rules += full && !inRule ? 1 : 0;
        inRule = full;
    }
    EXPECT_EQ(rules, 3); // above the header, under it, under the last sub-row
}

TEST_F(RasterReceiptTest, OptionalRows)
{
    Receipt receipt = sampleSale();
    // At first the order carries the receipt's own number, and neither an Order nor a Guests row
    // may appear. Once the order has the label #0001 and 3 guests, both do, the Order row exactly
    // once.
    receipt.orderInfo = ReceiptOrderInfo{u"takeaway"_s, receipt.number, {}, {}, 0, {}, {}, {}};
    const auto labelsOf = [](const Receipt& r, bool barcode) {
        QStringList labels;
        for (const auto& block :
            layoutRasterReceipt(r, ReceiptLabels::english(), u"en"_s, false, barcode, kWide)) {
            if (const auto* row = dynamic_cast<const RasterRowBlock*>(block.get())) {
                labels << row->label();
            }
        }
        return labels;
    };
    EXPECT_EQ(labelsOf(receipt, true).count(u"Order"_s), 0);
    EXPECT_FALSE(labelsOf(receipt, true).contains(u"Guests"_s));
    receipt.orderInfo->orderLabel = u"#0001"_s;
    receipt.orderInfo->guests = 3;
    EXPECT_EQ(labelsOf(receipt, true).count(u"Order"_s), 1);
    EXPECT_TRUE(labelsOf(receipt, true).contains(u"Guests"_s));

    const RasterLayout withoutBarcode
        = layoutRasterReceipt(receipt, ReceiptLabels::english(), u"en"_s, false, false, kWide);
    EXPECT_EQ(dynamic_cast<const RasterBarcodeBlock*>(withoutBarcode.back().get()), nullptr);
    EXPECT_NE(dynamic_cast<const RasterTextBlock*>(withoutBarcode.back().get()), nullptr); // the footer
}

TEST_F(RasterReceiptTest, APictureTallerThanOneCommandGoesInBands)
{
    EscPosGenerator generator(loadEscPosCapabilityProfile(u"default"_s), 80);
    // The command stores its height in two bytes, which end at 65535, so 70000 rows need a second
    // command with the remaining 4465.
    QImage tall(kWide, 70000, QImage::Format_RGB32);
    tall.fill(Qt::white);
    appendRasterPicture(generator, tall);
    const QList<test::RasterCommand> bands = test::rasterCommands(generator.bytes(), false);
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands.at(0).height, 65535);
    EXPECT_EQ(bands.at(1).height, 70000 - 65535);
}

TEST(ReceiptLogo, FitsTheLogoBox)
{
    // The arguments are the wanted size, the paper's dots, and the picture's height and width. The
    // size is limited to 100 to 200 and becomes the width, and the height follows in proportion:
    // 150 * 100 / 400 = 37.5 gives 38. A small picture is enlarged, and a very flat one, 200 * 10
    // / 1000, still has 2 rows.
    EXPECT_EQ(fitLogoSize(150, 576, 100, 400), QSize(150, 38));
    EXPECT_EQ(fitLogoSize(120, 576, 50, 50), QSize(120, 120));
    EXPECT_EQ(fitLogoSize(90, 576, 100, 100), QSize(100, 100));
    EXPECT_EQ(fitLogoSize(250, 384, 10, 1000), QSize(200, 2));
}

TEST(ReceiptLogo, TransparentPartsBecomeWhiteOnACentredStrip)
{
    QImage logo(50, 50, QImage::Format_ARGB32);
    // Transparent pixels have the colour value black, so they would print as a black box if the
    // alpha channel were simply dropped.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.fillRect(20, 20, 10, 10, Qt::black);
    painter.end();
    const QImage strip = prepareReceiptLogo(logo, 120, 576);
    EXPECT_EQ(strip.size(), QSize(576, 120));
    // The logo's left edge on the strip, 228. The black square of 20 to 29 grows by 120 / 50 to
    // about 48 to 71, so the point 60, 60 lies inside it, while x0 - 1 is on the strip beside the
    // logo.
    const int x0 = (576 - 120) / 2;
    EXPECT_EQ(strip.pixel(x0 + 2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(qGray(strip.pixel(x0 + 60, 60)), 0);
    EXPECT_EQ(strip.pixel(x0 - 1, 60), qRgb(255, 255, 255));
}

// Runs the service with stored settings in a temporary home. The spooler is there only because the
// service needs one; these tests look at the bytes that are built, and send none.
class RasterReceiptServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        m_service = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
    }
    void TearDown() override
    {
        m_service.reset();
        test::TempHomeTest::TearDown();
    }

    std::shared_ptr<PrinterService> m_service;
};

TEST_F(RasterReceiptServiceTest, AChangedLogoFileIsPreparedAnew)
{
    const QString path = QDir(homePath()).filePath(u"logo.png"_s);
    const auto writeLogo = [&path](int width, int height) {
        QImage logo(width, height, QImage::Format_RGB32);
        logo.fill(Qt::black);
        // A failed assertion leaves only this lambda; the test itself is marked as failed but goes
        // on.
        ASSERT_TRUE(logo.save(path, "PNG"));
    };
    writeLogo(400, 100);
    test::await(
        SettingsRepository().setMany({{u"receipt_logo_path"_s, path}, {u"receipt_logo_size"_s, u"150"_s}}));
    test::await(m_service->reloadConfig());
    const EscPosGenerator generator(loadEscPosCapabilityProfile(u"default"_s), 80);

    const QList<test::RasterCommand> first
        = test::rasterCommands(test::await(m_service->rasterizeLogo(generator)));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.at(0).height, 38);
    // A logo 150 wide is centred on 576 dots: it starts at (576 - 150) / 2 = 213 and ends at 362.
    EXPECT_EQ(darkColumns(first.at(0).picture), std::pair(213, 362));

    // The path and the settings stay the same and nothing is reloaded, so the service has to
    // notice the new file by itself. A square logo gives a height of 150 in place of 38.
    writeLogo(100, 100);
    const QList<test::RasterCommand> second
        = test::rasterCommands(test::await(m_service->rasterizeLogo(generator)));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.at(0).height, 150);

    // With the file gone, the logo prepared earlier must not be printed either.
    QFile::remove(path);
    EXPECT_TRUE(test::await(m_service->rasterizeLogo(generator)).isEmpty());
}

TEST_F(RasterReceiptServiceTest, ALogoPathNamingNoPictureFileGivesTheReceiptWithoutALogoAndALogLine)
{
    // Built before any logo is configured, this is the receipt that each unusable path must lead
    // back to.
    const QByteArray plain = test::await(m_service->buildReceiptBytes(sampleSale()));
    for (const test::HostileFile& file : test::makeHostileFiles(homePath())) {
        SCOPED_TRACE(file.what);
        test::await(SettingsRepository().setMany(
            {{u"receipt_logo_path"_s, file.path}, {u"receipt_show_logo"_s, u"1"_s}}));
        test::await(m_service->reloadConfig());
        // The capture starts after the reload, so it holds only what building the receipt logs.
        test::ScopedLogCapture log;
        // Equal bytes mean that the failed logo leaves nothing behind, not even blank space.
        EXPECT_EQ(test::await(m_service->buildReceiptBytes(sampleSale())), plain);
        const QList<QString> warnings = log.texts(QtWarningMsg);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.at(0).startsWith(u"PrinterService: could not load logo \""_s + file.path))
            << warnings.at(0).toStdString();
    }
}

TEST_F(RasterReceiptServiceTest, ARasterFailureLogsAndPrintsTheTextReceipt)
{
    // Stands in for the drawing of the picture and always throws, which forces the service onto
    // its text receipt.
    m_service->setReceiptRasterizerForTests(
        [](const Receipt&, const ReceiptLabels&, const std::optional<QString>&, bool, bool, int) -> QImage {
            throw std::runtime_error("Failed to encode rasterized receipt to PNG.");
        });
    const QByteArray text = test::await(m_service->buildTextReceipt(sampleSale()));
    test::ScopedLogCapture log;
    EXPECT_EQ(test::await(m_service->buildReceiptBytes(sampleSale())), text);
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    // The message, then the frames that led to it.
    const QString head
        = u"PrinterService: raster receipt failed, falling back to text mode: Failed to encode rasterized receipt to PNG.\n"_s;
    EXPECT_TRUE(warnings.at(0).startsWith(head)) << warnings.at(0).toStdString();
    EXPECT_FALSE(warnings.at(0).mid(head.size()).trimmed().isEmpty()) << warnings.at(0).toStdString();
    // The text receipt has this word in plain bytes. In a raster receipt the words are dots, so
    // the next test uses its absence to show that no text receipt was built.
    EXPECT_TRUE(text.contains("TOTAL"));
}

TEST_F(RasterReceiptServiceTest, TheServiceBuildsTheRasterReceiptInTheInterfaceLanguage)
{
    const QByteArray job = test::await(m_service->buildReceiptBytes(sampleSale()));
    EXPECT_EQ(test::rasterCommands(job, false).size(), 1);
    EXPECT_FALSE(job.contains("TOTAL"));
}

} // namespace
} // namespace zavod

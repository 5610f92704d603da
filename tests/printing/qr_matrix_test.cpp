/*
 * Checks the building of QR codes and their painting. buildQrMatrix gives a square of dark and
 * light modules or nothing, and QrMatrixPainter scales it to an area with a light border. Single
 * pixels are compared first, and then whole codes are read back by an outside decoder.
 */
#include "printing/qr_matrix.h"
#include "raster_image_reading.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QImage painted(const QrMatrix& matrix, QSize area)
{
    QImage image(area, QImage::Format_RGB32);
    // Red is neither colour of a code, so any spot the painter leaves untouched shows up in the
    // pixel checks.
    image.fill(Qt::red);
    QPainter painter(&image);
    QrMatrixPainter(matrix).paint(painter, QSizeF(area));
    painter.end();
    return image;
}

TEST(QrMatrix, TakesTheSmallestVersionAtLevelM)
{
    const std::optional<QrMatrix> shortText = buildQrMatrix(u"hello"_s);
    ASSERT_TRUE(shortText);
    // Version 1 has 21 modules on a side and each further version 4 more. At level M version 1
    // holds 14 bytes and version 2 holds 26, so the 20 letters below need 25 modules.
    EXPECT_EQ(shortText->size, 21);
    EXPECT_EQ(shortText->cells.size(), 21 * 21);
    EXPECT_TRUE(shortText->dark(0, 0)); // the finder pattern's corner
    // The finder pattern covers modules 0 to 6; row and column 7 are its light separator.
    EXPECT_FALSE(shortText->dark(7, 7));

    const std::optional<QrMatrix> twenty = buildQrMatrix(u"abcdefghijklmnopqrst"_s);
    ASSERT_TRUE(twenty);
    EXPECT_EQ(twenty->size, 25);
}

TEST(QrMatrix, AnOverLongTextHasNoMatrix)
{
    // The largest code holds 2953 bytes at the lowest level and fewer at level M, so 3000 cannot
    // fit.
    EXPECT_EQ(buildQrMatrix(QString(3000, u'x')), std::nullopt);
}

TEST(QrMatrixPainter, LeavesAFourModuleQuietZoneOnTheShorterSide)
{
    const QrMatrix matrix = *buildQrMatrix(u"abcdefghijklmnopqrst"_s);
    const QrMatrixPainter painter(matrix);
    // 25 modules and 4 quiet ones on either side make 33, about 6.06 pixels each in 200.
    EXPECT_DOUBLE_EQ(painter.moduleSide(QSizeF(200, 200)), 200.0 / 33);
    EXPECT_DOUBLE_EQ(painter.moduleSide(QSizeF(300, 200)), 200.0 / 33);

    const QImage image = painted(matrix, QSize(300, 200));
    const qreal side = 200.0 / 33;
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // the whole area is filled white
    EXPECT_EQ(image.pixel(299, 199), qRgb(255, 255, 255));
    // The first module starts at 4 * 6.06 = 24.2 from the left even in an area 300 wide, so the
    // code is not centred. Pixel 23 is still quiet zone.
    EXPECT_EQ(image.pixel(static_cast<int>(4 * side) - 1, static_cast<int>(4.5 * side)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(static_cast<int>(4.5 * side), static_cast<int>(4.5 * side)), qRgb(0, 0, 0));
    // The finder's top row is seven dark modules painted as one run: no light pixel inside it.
    const int y = static_cast<int>(4.5 * side);
    // One pixel is left out at either end, where a module's edge falls inside a pixel.
    for (int x = static_cast<int>(4 * side) + 1; x < static_cast<int>(11 * side) - 1; ++x) {
        EXPECT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x;
    }
    // Nothing beyond the square that the modules and the quiet zone take.
    for (int x = static_cast<int>(29 * side) + 1; x < 300; ++x) {
        EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x;
    }
}

TEST(QrMatrixPainter, PaintedCodesDecodeBackToTheirText)
{
    QTemporaryDir folder;
    for (const QString& text :
        {u"zavod://pair?c=1"_s,
            u"https://192.168.1.20:8443/pair?token=0123456789abcdef0123456789abcdef&name=Front%20Till&v=2&x=abcd"_s}) {
        const std::optional<QrMatrix> matrix = buildQrMatrix(text);
        ASSERT_TRUE(matrix) << text.toStdString();
        // With the quiet zone counted in, every module is exactly 4 pixels wide: a 25 module code
        // gets (25 + 8) * 4 = 132.
        const int area = (matrix->size + 8) * 4;
        EXPECT_EQ(test::decodeWithZbar(painted(*matrix, QSize(area, area)), folder.path()), text);
    }
}

} // namespace
} // namespace zavod

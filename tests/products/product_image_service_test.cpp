/*
 * Imports pictures through the image service and inspects the files it leaves in its folder.
 * Sources are made in memory or written to a temporary home, imported, then read back from the
 * folder by the name the import returned. The service has to be started before it can import,
 * which the fixture does for each test. Refusals are checked by exception type and message, and
 * often by counting the files in the folder, since a refused import must leave nothing behind. The
 * last tests cover looking up and deleting pictures by name.
 */
#include "core/errors.h"
#include "products/product_image_service.h"
#include "support/hostile_files.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Encodes in memory, so a test can hand the bytes to the service or write them under any file
// name. A failed encoding marks the test as failed but does not stop it.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// One flat colour compresses well, so even 4000 x 3000 pixels give a small file.
QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return encoded(image, "PNG");
}

class ProductImageServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // Comes after the base set-up, which provides the temporary home in which the service
        // makes its folder.
        test::await(m_service.init());
    }

    // Worked out here and not asked of the service, so that the service's own path can be checked
    // against it.
    QString folder() const { return QDir(appDataPath()).filePath(u"product_images"_s); }

    // Writes into the home folder, outside the pictures folder, so sources never add to the file
    // counts. The file is closed on return, so its bytes are on disk before the import reads them.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(homePath()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The stored picture of `name`: it must be a JPEG in the folder.
    QImage stored(const QString& name) const
    {
        // An unreadable file gives a null image, whose empty size then fails the caller's size
        // check.
        QImageReader reader(QDir(folder()).filePath(name));
        EXPECT_EQ(reader.format(), "jpeg") << name.toStdString();
        return reader.read();
    }

    ProductImageService m_service;
};

TEST_F(ProductImageServiceTest, StartCreatesThePicturesFolderBesideTheDatabase)
{
    EXPECT_EQ(m_service.folderPath(), folder());
    EXPECT_TRUE(QDir(folder()).exists());
    // A second start finds the folder there and keeps it.
    ProductImageService again;
    EXPECT_EQ(test::await(again.init()), &again);
    EXPECT_EQ(again.folderPath(), folder());
}

TEST_F(ProductImageServiceTest, AFolderThatCannotBeMadeFailsTheStart)
{
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // A plain file now has the folder's name, so the folder cannot be created.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProductImageService blocked;
    EXPECT_THROW(test::await(blocked.init()), std::runtime_error);
    EXPECT_TRUE(blocked.folderPath().isEmpty());
    // After a failed start the service has no folder, and importing is a logic error, unlike the
    // runtime error of the start itself.
    EXPECT_THROW(test::await(blocked.importImage(pngOfSize(8, 8))), std::logic_error);
}

TEST_F(ProductImageServiceTest, PicturesAreShrunkToAtMost512KeepingTheirShape)
{
    // The longer side is brought to 512 and the other follows: 4000 x 3000 is scaled by 0.128 to
    // 512 x 384. Pictures that already fit keep their size and are not enlarged.
    const struct {
        QSize source;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {512, 384}}, {{3000, 4000}, {384, 512}}, {{600, 600}, {512, 512}},
        {{512, 100}, {512, 100}}, {{100, 80}, {100, 80}}, {{1025, 100}, {512, 50}}, // 49.95 rounds to 50
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProductImageService::shrinkToFit(c.source), c.expected);
        // The calculated size and the size of the picture really stored must agree.
        const QString name
            = test::await(m_service.importImage(pngOfSize(c.source.width(), c.source.height())));
        EXPECT_EQ(stored(name).size(), c.expected) << c.source.width() << "x" << c.source.height();
    }
    // Scaling 3 by 0.0512 gives about 0.15, which would round to nothing, so a side is never less
    // than 1.
    EXPECT_EQ(ProductImageService::shrinkToFit({10000, 3}), QSize(512, 1));
    EXPECT_EQ(ProductImageService::shrinkToFit({3, 10000}), QSize(1, 512));
}

TEST_F(ProductImageServiceTest, ALargePhotoIsStoredSmall)
{
    // 48 megapixels: more than the picture decoder takes at full size.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(90, 160, 60));
    const QByteArray jpeg = encoded(photo, "JPEG");
    // Frees the roughly 192 MB of raw pixels (8000 x 6000 x 4 bytes) before the import needs
    // memory of its own.
    photo = QImage();
    const QImage result = stored(test::await(m_service.importImage(jpeg)));
    EXPECT_EQ(result.size(), QSize(512, 384));
    const QColor centre = result.pixelColor(256, 192);
    // JPEG is lossy, so the colour may be off by a few steps.
    EXPECT_NEAR(centre.green(), 160, 8);
    EXPECT_NEAR(centre.red(), 90, 8);
}

TEST_F(ProductImageServiceTest, ShrinkingAveragesThePixelsItMerges)
{
    // Alternating black and white columns: an averaging shrink gives grey, picking pixels would
    // give black or white.
    QImage stripes(2048, 64, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        const QRgb colour = x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int y = 0; y < stripes.height(); ++y) {
            stripes.setPixel(x, y, colour);
        }
    }
    const QImage result = stored(test::await(m_service.importImage(encoded(stripes, "PNG"))));
    ASSERT_EQ(result.size(), QSize(512, 16));
    // The width shrinks four times, so a stored pixel covers two black and two white columns,
    // about 128 on average. Columns 0 and 511 check the edges too.
    for (const int x : {0, 100, 255, 400, 511}) {
        EXPECT_NEAR(qGray(result.pixel(x, 8)), 128, 20) << x;
    }
}

TEST_F(ProductImageServiceTest, TransparentPngBecomesAJpegOnWhite)
{
    QImage picture(200, 100, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would turn the right
    // half black instead of white.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 100, 100), QColor(200, 0, 0));
    // The painter has to finish before the picture is encoded.
    painter.end();

    const QString name = test::await(m_service.importImage(encoded(picture, "PNG")));
    // The name is a random (version 4) UUID in lower case with ".jpg", whatever format came in.
    EXPECT_TRUE(
        QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.jpg$"_s)
            .match(name)
            .hasMatch())
        << name.toStdString();
    const QImage result = stored(name);
    ASSERT_EQ(result.size(), QSize(200, 100));
    EXPECT_FALSE(result.hasAlphaChannel());
    // x = 160 lies in the transparent half and x = 40 in the red one, both well away from the
    // border at 100, where JPEG may blur the colours.
    const QColor clear = result.pixelColor(160, 50);
    EXPECT_GE(qMin(clear.red(), qMin(clear.green(), clear.blue())), 245);
    const QColor red = result.pixelColor(40, 50);
    EXPECT_GE(red.red(), 180);
    EXPECT_LE(qMax(red.green(), red.blue()), 30);
}

TEST_F(ProductImageServiceTest, TheFormatIsToldFromTheDataNotTheName)
{
    // A JPEG named ".png" is a picture; a text named ".png" is not.
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString jpegAsPng = writeFile(u"photo.png"_s, encoded(photo, "JPEG"));
    EXPECT_EQ(stored(test::await(m_service.importFromPath(jpegAsPng))).size(), QSize(64, 48));

    const QString text = writeFile(u"notes.png"_s, "This is a shopping list, not a picture.\n");
    // A text and an empty file get the same message, as neither can be read as a picture.
    for (const QString& path : {text, writeFile(u"empty.png"_s, {})}) {
        try {
            test::await(m_service.importFromPath(path));
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), u"Unsupported or corrupt image — could not read the picture."_s);
        }
    }
    // Half a PNG is damaged.
    const QByteArray png = pngOfSize(300, 300);
    // The first third still has the PNG signature, so the format is recognised but the picture
    // data breaks off.
    EXPECT_THROW(test::await(m_service.importImage(png.left(png.size() / 3))), ValidationException);
    // Only the JPEG accepted at the start is there; the three refused imports left no file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ProductImageServiceTest, AMissingFileIsReported)
{
    const QString path = QDir(homePath()).filePath(u"gone.jpg"_s);
    try {
        test::await(m_service.importFromPath(path));
        ADD_FAILURE() << "imported a missing file";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.message(), u"Image file not found: "_s + path);
    }
    // An existing folder given as the path is refused as well.
    EXPECT_THROW(test::await(m_service.importFromPath(homePath())), ValidationException);
}

TEST_F(ProductImageServiceTest, DevicesPipesFoldersAndHugeFilesAreRefusedWithoutBeingRead)
{
    // Each entry brings the refusal reason expected for it, and the message has to name the path
    // so that the user can tell which file was meant.
    for (const test::HostileFile& file : test::makeHostileFiles(homePath())) {
        SCOPED_TRACE(file.what);
        try {
            test::await(m_service.importFromPath(file.path));
            ADD_FAILURE() << "imported";
        } catch (const FileRefusedException& e) {
            EXPECT_EQ(e.reason(), file.refusal);
            EXPECT_TRUE(e.message().contains(file.path)) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(ProductImageServiceTest, APictureFileUpToTheLimitIsStoredAndOneByteMoreIsRefused)
{
    // Bytes after the end of a PNG are ignored by its decoder, so the padding keeps a picture.
    QByteArray picture = pngOfSize(30, 20);
    // Fills up with zero bytes to exactly the limit, so only the size separates this file from the
    // next one.
    picture.append(QByteArray(kMaxPictureFileBytes - picture.size(), '\0'));
    const QString atLimit = writeFile(u"at-limit.png"_s, picture);
    EXPECT_EQ(stored(test::await(m_service.importFromPath(atLimit))).size(), QSize(30, 20));

    // The same picture with one more byte: the refusal can only come from the size.
    const QString over = writeFile(u"over.png"_s, picture + '\0');
    try {
        test::await(m_service.importFromPath(over));
        ADD_FAILURE() << "imported";
    } catch (const FileRefusedException& e) {
        EXPECT_EQ(e.reason(), FileRefusal::tooLarge);
        EXPECT_EQ(e.message(), u"The file "_s + over + u" is larger than 16 MB, so it was not read."_s);
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ProductImageServiceTest, EachImportGetsANewNameAndResolveFollowsTheFile)
{
    const QString path = writeFile(u"logo.png"_s, pngOfSize(40, 40));
    const QString first = test::await(m_service.importFromPath(path));
    // Importing the same file twice stores two separate copies, so removing one does not take the
    // other away.
    const QString second = test::await(m_service.importFromPath(path));
    EXPECT_NE(first, second);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);

    EXPECT_EQ(m_service.resolveFile(first), QDir(folder()).filePath(first));
    // Spaces around a stored name are ignored, both here and when deleting. A missing, blank or
    // unknown name gives no path.
    EXPECT_EQ(m_service.resolveFile(u"  "_s + first + u" "_s), QDir(folder()).filePath(first));
    EXPECT_EQ(m_service.resolveFile(std::nullopt), std::nullopt);
    EXPECT_EQ(m_service.resolveFile(u"   "_s), std::nullopt);
    EXPECT_EQ(m_service.resolveFile(u"never-stored.jpg"_s), std::nullopt);

    // Removed outside the program: no picture any more.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(first)));
    EXPECT_EQ(m_service.resolveFile(first), std::nullopt);

    m_service.deleteImage(u" "_s + second);
    EXPECT_EQ(m_service.resolveFile(second), std::nullopt);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    // Nothing to delete: nothing happens, nothing is reported.
    m_service.deleteImage(second);
    m_service.deleteImage(QString());
    m_service.deleteImage(u"   "_s);
}

TEST_F(ProductImageServiceTest, NamesThatLeaveTheFolderAreNoPicture)
{
    // The file lies right beside the pictures folder, so "../pos.db" would reach it if such a name
    // were followed.
    const QString database = QDir(appDataPath()).filePath(u"pos.db"_s);
    writeFile(u"outside.jpg"_s, pngOfSize(10, 10));
    {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    // With this folder in place, "sub/../../pos.db" is a path that really leads to the database
    // file.
    QDir(folder()).mkpath(u"sub"_s);
    const QString outside = QDir(homePath()).filePath(u"outside.jpg"_s);
    const QString names[] = {
        u"../pos.db"_s,
        u" ../pos.db "_s,
        u"..\\pos.db"_s,
        u"sub/../../pos.db"_s,
        database,
        outside,
        u".."_s,
        u"file:pos.db"_s,
    };
    for (const QString& name : names) {
        // The name check is given the trimmed name, while resolving and deleting get it as written
        // and must refuse it themselves.
        EXPECT_FALSE(ProductImageService::isPlainPictureName(name.trimmed())) << name.toStdString();
        EXPECT_EQ(m_service.resolveFile(name), std::nullopt) << name.toStdString();
        // Must do nothing for these names. The checks after the loop show that both outside files
        // survived.
        m_service.deleteImage(name);
    }
    // A folder inside the pictures folder is no picture either.
    EXPECT_EQ(m_service.resolveFile(u"sub"_s), std::nullopt);
    m_service.deleteImage(u"sub"_s);
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QDir(folder()).exists(u"sub"_s));
    // A name of the kind the import hands out passes, so the check does not simply refuse
    // everything.
    EXPECT_TRUE(ProductImageService::isPlainPictureName(u"2f1c7a52-6f0e-4c57-9d7e-0b3c1c7d8e11.jpg"_s));
}

} // namespace
} // namespace zavod

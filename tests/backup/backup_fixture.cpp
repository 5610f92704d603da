/*
 * Prepares what the backup tests share: a BackupService on top of the SalesTest database, a small
 * shop with known pictures and logos, and helpers that look at the results. The helpers sqlite and
 * sha256sum run the command-line tools of those names, so a backup is examined by something other
 * than the application's own code. Both tools must therefore be found on the machine that runs the
 * tests.
 */
#include "backup/backup_fixture.h"

#include "data/database_service.h"
#include "platform/known_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace zavod::test {

using namespace Qt::StringLiterals;

void BackupTest::SetUp()
{
    // The base comes first because the service works over the database it sets up.
    SalesTest::SetUp();
    m_service = std::make_unique<BackupService>();
    QDir().mkpath(picturesFolder());
}

void BackupTest::TearDown()
{
    // Reverse order of SetUp: the service is gone before the base takes its database down.
    m_service.reset();
    SalesTest::TearDown();
}

QString BackupTest::databasePath() const
{
    return DatabaseService::instance().databasePath();
}

QString BackupTest::picturesFolder() const
{
    return QDir(appDataPath()).filePath(u"product_images"_s);
}

QString BackupTest::defaultBackupFolder() const
{
    return QDir(knownFolder(KnownFolder::documents)).filePath(u"pos_backups"_s);
}

QByteArray BackupTest::sharedPicture()
{
    // The length is given explicitly and must follow the literal: 4 + 16 = 20 bytes, repeated 40
    // times, makes 800.
    return QByteArray("\xff\xd8\xff\xe0 shared picture ", 20).repeated(40);
}

QByteArray BackupTest::ownPicture()
{
    return QByteArray("\xff\xd8\xff\xe0 own picture bytes", 22).repeated(25);
}

QByteArray BackupTest::storeLogo()
{
    return QByteArray("\x89PNG\r\n\x1a\n store logo", 19).repeated(30);
}

QByteArray BackupTest::receiptLogo()
{
    return QByteArray("receipt logo without a name extension");
}

QString BackupTest::storeLogoPath() const
{
    return homePath() + u"/Shop/Logo.PNG"_s;
}

QString BackupTest::receiptLogoPath() const
{
    return homePath() + u"/Shop/receiptlogo"_s;
}

void BackupTest::addProductWithPicture(const QString& productName, const QString& name)
{
    const Product product = addProduct(productName, 5);
    // Plain SQL stores any text in the column, including names that are really paths. The lambda
    // keeps its own copies of the id and the name.
    await(repo.db().run([id = product.id, name](Connection& c) {
        c.execute(u"UPDATE products SET image_path = ? WHERE id = ?"_s, {name, id});
    }));
}

void BackupTest::writeShopFixture()
{
    writeFile(QDir(picturesFolder()).filePath(u"shared.jpg"_s), sharedPicture());
    writeFile(QDir(picturesFolder()).filePath(u"own.jpg"_s), ownPicture());
    // Two products name one file, which must go into a backup once.
    addProductWithPicture(u"Tea"_s, u"shared.jpg"_s);
    addProductWithPicture(u"Green tea"_s, u"shared.jpg"_s);
    addProductWithPicture(u"Coffee"_s, u"own.jpg"_s);
    // No files are written for these three names; they are the ones a backup reports as missing.
    addProductWithPicture(u"Cake"_s, u"C:\\pics\\a.jpg"_s);
    addProductWithPicture(u"Bread"_s, u"sub/a.jpg"_s);
    addProductWithPicture(u"Milk"_s, u"../pos.db"_s);
    addProduct(u"Water"_s, 3);
    writeFile(storeLogoPath(), storeLogo());
    writeFile(receiptLogoPath(), receiptLogo());
    setSetting(u"store_logo_path"_s, storeLogoPath());
    setSetting(u"receipt_logo_path"_s, receiptLogoPath());
}

BackupFile BackupTest::backup()
{
    return await(service().backupNow());
}

void BackupTest::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray BackupTest::readFile(const QString& path)
{
    QFile file(path);
    // An ASSERT cannot be used in a function that returns a value, so a failed open marks the test
    // as failed and the result is empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QStringList BackupTest::entriesOf(const QString& folder)
{
    // On Unix the System filter is what makes dangling links and other special files appear.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString BackupTest::sqlite(const QString& file, const QString& sql)
{
    QProcess tool;
    tool.start(u"sqlite3"_s, {u"-batch"_s, file, sql});
    // This is also false when the tool could not be started at all.
    EXPECT_TRUE(tool.waitForFinished(60'000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString() << " for "
                                  << sql.toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString BackupTest::liveDump() const
{
    return sqlite(databasePath(), u".dump"_s);
}

QString BackupTest::sha256sum(const QString& path)
{
    QProcess tool;
    tool.start(u"sha256sum"_s, {path});
    EXPECT_TRUE(tool.waitForFinished(60'000));
    // The tool prints the hash, then blanks and the file name, so the first field is the hash.
    return QString::fromLatin1(tool.readAllStandardOutput()).section(u' ', 0, 0);
}

} // namespace zavod::test

/*
 * Takes backups of a fixture shop through the service and checks the resulting files from outside,
 * mostly by running SQL on them with the sqlite helper. Expected values come from the live
 * database and from the original pictures and logos. The cases go from the full content of one
 * file, through an empty shop and the limits for logos, to file names and a backup taken while
 * sales are being written. In that last case a coroutine and the test body share a stop flag and a
 * counter.
 */
#include "backup/backup_fixture.h"
#include "core/string_list_json.h"
#include "data/database_service.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BackupWriterTest : public test::BackupTest { };

// The row count of every table of `file` but SQLite's and the backup's own, in name order, as
// the command-line tool counts them.
QStringList tableCounts(const QString& file)
{
    // The two backup tables belong to a backup only, so leaving them out lets the same query serve
    // the live file and its copy.
    const QStringList tables = test::BackupTest::sqlite(file,
        u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND name NOT IN "
        u"('backup_files', 'backup_manifest') ORDER BY name"_s)
                                   .split(u'\n');
    QStringList counts;
    for (const QString& table : tables) {
        // Has the form of key, bar and value that the manifest query prints: a products table with
        // 3 rows gives rows.products|3.
        counts << u"rows."_s + table + u"|"_s
                + test::BackupTest::sqlite(file, u"SELECT COUNT(*) FROM \""_s + table + u"\""_s);
    }
    return counts;
}

QString manifestValue(const QString& file, const QString& key)
{
    return test::BackupTest::sqlite(
        file, u"SELECT value FROM backup_manifest WHERE key = '"_s + key + u"'"_s);
}

TEST_F(BackupWriterTest, ABackupIsOneSelfContainedFileWithTheLiveDataAndTheShopsPicturesAndLogos)
{
    writeShopFixture();
    // Counted before the backup, because a backup leaves an audit entry and a setting of its own
    // in the live data, which would shift the counts afterwards.
    const QStringList liveCounts = tableCounts(databasePath());
    const BackupFile file = backup();

    EXPECT_EQ(file.path, QDir(defaultBackupFolder()).filePath(file.name));
    EXPECT_EQ(entriesOf(defaultBackupFolder()), QStringList{file.name});
    EXPECT_EQ(file.size, QFileInfo(file.path).size());
    const qint64 fileBytes
        = sharedPicture().size() + ownPicture().size() + storeLogo().size() + receiptLogo().size();
    // Each query is paired with the exact text the tool prints, rows joined by line breaks. The
    // journal mode has to be delete, because a file in WAL mode would want companion files beside
    // it. The seven fixed manifest keys take rowids 1 to 7, so the smallest rowid of a row count
    // must be above 7.
    const std::pair<QString, QString> answers[] = {
        {u"PRAGMA journal_mode"_s, u"delete"_s},
        {u"PRAGMA integrity_check"_s, u"ok"_s},
        {u"PRAGMA user_version"_s, u"7"_s},
        {u".schema backup_files"_s,
            u"CREATE TABLE backup_files (\n  path   TEXT PRIMARY KEY,\n  kind   TEXT NOT NULL,\n  source "
            u"TEXT,\n  "
            u"size   INTEGER NOT NULL,\n  sha256 TEXT NOT NULL,\n  bytes  BLOB NOT NULL\n);"_s},
        {u".schema backup_manifest"_s,
            u"CREATE TABLE backup_manifest (\n  key   TEXT PRIMARY KEY,\n  value TEXT NOT NULL\n);"_s},
        {u"SELECT group_concat(key, ',') FROM (SELECT key FROM backup_manifest WHERE key NOT LIKE 'rows.%' "
         u"ORDER BY rowid)"_s,
            u"format_version,schema_version,app_version,created_at,files,file_bytes,missing_files"_s},
        // Every "rows." key comes after the others.
        {u"SELECT MIN(rowid) > 7 FROM backup_manifest WHERE key LIKE 'rows.%'"_s, u"1"_s},
        {u"SELECT value FROM backup_manifest WHERE key IN ('format_version', 'schema_version', "
         u"'app_version', "
         u"'files', 'file_bytes') ORDER BY rowid"_s,
            u"2\n7\n1.6.0\n4\n"_s + QString::number(fileBytes)},
        {u"SELECT path || ' ' || kind || ' ' || source || ' ' || size FROM backup_files ORDER BY path"_s,
            u"branding/receipt_logo receipt_logo "_s + receiptLogoPath() + u" "_s
                + QString::number(receiptLogo().size()) + u"\nbranding/store_logo.png store_logo "_s
                + storeLogoPath() + u" "_s + QString::number(storeLogo().size())
                + u"\nproduct_images/own.jpg product_image own.jpg "_s + QString::number(ownPicture().size())
                + u"\nproduct_images/shared.jpg product_image shared.jpg "_s
                + QString::number(sharedPicture().size())},
    };
    for (const auto& [sql, expected] : answers) {
        EXPECT_EQ(sqlite(file.path, sql), expected) << sql.toStdString();
    }
    EXPECT_EQ(sqlite(file.path,
                  u"SELECT key || '|' || value FROM backup_manifest WHERE key LIKE 'rows.%' ORDER BY rowid"_s)
                  .split(u'\n'),
        liveCounts);
    EXPECT_TRUE(parseIso(manifestValue(file.path, u"created_at"_s)).isValid());
    const QStringList missing = decodeStringList(manifestValue(file.path, u"missing_files"_s));
    // The set ignores the order of the missing paths; the size check after it catches a path
    // listed twice, which a set would hide.
    EXPECT_EQ(QSet<QString>(missing.begin(), missing.end()),
        (QSet<QString>{u"C:\\pics\\a.jpg"_s, u"sub/a.jpg"_s, u"../pos.db"_s}));
    EXPECT_EQ(missing.size(), 3);

    // The stored bytes are the originals: written back out by the tool, they hash the same.
    const std::pair<QString, QString> originals[] = {
        {u"product_images/shared.jpg"_s, QDir(picturesFolder()).filePath(u"shared.jpg"_s)},
        {u"product_images/own.jpg"_s, QDir(picturesFolder()).filePath(u"own.jpg"_s)},
        {u"branding/store_logo.png"_s, storeLogoPath()},
        {u"branding/receipt_logo"_s, receiptLogoPath()},
    };
    // Each round writes over the same extracted file. Both the bytes and the digest stored beside
    // them are held against the original, so a wrong digest over right bytes fails too.
    for (const auto& [path, original] : originals) {
        const QString out = homePath() + u"/extracted"_s;
        sqlite(file.path,
            u"SELECT writefile('"_s + out + u"', bytes) FROM backup_files WHERE path = '"_s + path + u"'"_s);
        EXPECT_EQ(sha256sum(out), sha256sum(original)) << path.toStdString();
        EXPECT_EQ(sqlite(file.path, u"SELECT sha256 FROM backup_files WHERE path = '"_s + path + u"'"_s),
            sha256sum(original))
            << path.toStdString();
    }
    EXPECT_EQ(BackupService::inspectBackup(file.path, file.name), (BackupInspection{2, 7, 4}));
    // Nothing of the work is left beside the database.
    EXPECT_EQ(entriesOf(appDataPath()).filter(u"backup_tmp"_s), QStringList());
}

TEST_F(BackupWriterTest, WithoutPicturesOrLogosTheManifestSaysSoAndTheFileIsAccepted)
{
    const BackupFile file = backup();
    EXPECT_EQ(manifestValue(file.path, u"files"_s), u"0"_s);
    EXPECT_EQ(manifestValue(file.path, u"file_bytes"_s), u"0"_s);
    EXPECT_EQ(manifestValue(file.path, u"missing_files"_s), u"[]"_s);
    EXPECT_EQ(sqlite(file.path, u"SELECT COUNT(*) FROM backup_files"_s), u"0"_s);
    EXPECT_EQ(BackupService::inspectBackup(file.path, file.name), (BackupInspection{2, 7, 0}));
}

TEST_F(BackupWriterTest, ALogoIsEmbeddedOnlyFromARegularFileOfAtMost16MiB)
{
    const QString folder = homePath() + u"/a-folder.png"_s;
    QDir().mkpath(folder);
    const QString exact = homePath() + u"/exact.png"_s;
    // This file and the next lie one byte apart around the limit: kMaxLogoBytes itself is
    // accepted, one more is not.
    writeFile(exact, QByteArray(BackupService::kMaxLogoBytes, 'e'));
    const QString tooBig = homePath() + u"/big.png"_s;
    writeFile(tooBig, QByteArray(BackupService::kMaxLogoBytes + 1, 'b'));
    const QString link = homePath() + u"/link.png"_s;
    ASSERT_TRUE(QFile::link(exact, link));
    struct Case {
        QString value;
        bool embedded;
    };
    // A path that is gone, a folder and a device all count as missing. /dev/zero can be opened but
    // never ends, so it has to be refused by its kind and not by reading it through. A link is
    // judged by the file it points to.
    const Case cases[] = {
        {homePath() + u"/gone.png"_s, false},
        {folder, false},
        {u"/dev/zero"_s, false},
        {tooBig, false},
        {exact, true},
        {link, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        setSetting(u"receipt_logo_path"_s, c.value);
        const BackupFile file = backup();
        const QStringList missing = decodeStringList(manifestValue(file.path, u"missing_files"_s));
        // A logo that is left out must appear in the missing list exactly as the setting gives it,
        // and the backup itself still succeeds.
        EXPECT_EQ(missing, c.embedded ? QStringList() : QStringList{c.value});
        EXPECT_EQ(sqlite(file.path,
                      u"SELECT COUNT(*) FROM backup_files WHERE path = 'branding/receipt_logo.png'"_s),
            c.embedded ? u"1"_s : u"0"_s);
        QFile::remove(file.path);
    }
}

TEST_F(BackupWriterTest, BackupsInTheSameSecondTakeTheNextFreeSecond)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7), Qt::LocalTime));
    EXPECT_EQ(backup().name, u"pos_backup_20260314_090507.db"_s);
    EXPECT_EQ(backup().name, u"pos_backup_20260314_090508.db"_s);
    // With the clock set to 09:05:07, the first two backups took 07 and 08. This file, which no
    // backup made, occupies 09, so the next one must go on to 10 and leave it untouched.
    writeFile(QDir(defaultBackupFolder()).filePath(u"pos_backup_20260314_090509.db"_s), "taken");
    EXPECT_EQ(backup().name, u"pos_backup_20260314_090510.db"_s);
    EXPECT_EQ(readFile(QDir(defaultBackupFolder()).filePath(u"pos_backup_20260314_090509.db"_s)), "taken");
}

// Writes sales one after the other, each in its own transaction, until told to stop.
QCoro::Task<> writeSalesUntilStopped(test::BackupTest* test, Product product, const bool* stop, int* written)
{
    // The flag is read only between sales, so a sale already begun is finished. The counter rises
    // after createSale has completed, so a counted sale is already stored. Both pointers must stay
    // valid until the coroutine ends.
    while (!*stop) {
        const test::SaleDraft draft = test->paidInCash({test::SalesTest::line(product, 1, 1000)});
        co_await test->repo.createSale(draft.items, draft.payments, draft.sale);
        ++*written;
    }
}

TEST_F(BackupWriterTest, ABackupTakenWhileSalesPourInIsOneConsistentMoment)
{
    const Product product = addProduct(u"Tea"_s, 1'000'000);
    bool stop = false;
    int written = 0;
    QCoro::Task<> writer = writeSalesUntilStopped(this, product, &stop, &written);
    ASSERT_TRUE(test::waitFor([&] { return written >= 3; }));
    // The counter read before and after the backup bounds what the copy may hold: with readings of
    // 5 and 40, any number of sales from 5 to 40 is accepted.
    const int before = written;
    const BackupFile file = backup();
    const int after = written;
    // The flag must be set before the wait, or the writer would never end and the wait with it.
    stop = true;
    test::await(std::move(writer));

    EXPECT_EQ(BackupService::inspectBackup(file.path, file.name).formatVersion, 2);
    const int sales = sqlite(file.path, u"SELECT COUNT(*) FROM sales"_s).toInt();
    EXPECT_GE(sales, before);
    EXPECT_LE(sales, after);
    // Each sale in the copy is whole: its line, its payment and its stock movement came with it.
    EXPECT_EQ(sqlite(file.path, u"SELECT COUNT(*) FROM sale_items"_s).toInt(), sales);
    EXPECT_EQ(sqlite(file.path, u"SELECT COUNT(*) FROM sale_payments"_s).toInt(), sales);
    EXPECT_EQ(
        sqlite(file.path, u"SELECT COUNT(*) FROM stock_movements WHERE type = 'sale'"_s).toInt(), sales);
    // Every sale takes one Tea from 1,000,000, so a copy with 12 sales must show 999,988 in stock.
    EXPECT_EQ(sqlite(file.path, u"SELECT stock_qty FROM products WHERE name = 'Tea'"_s).toDouble(),
        1'000'000 - sales);
}

} // namespace
} // namespace zavod

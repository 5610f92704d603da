/*
 * Reads and compares the whole state around a restore: live database, pictures and branding
 * folders, backup folder and chosen file. A test takes a snapshot, lets a restore fail, and has
 * expectUnchanged read the same places again; after a success, expectRestored compares them with
 * the backup instead. The live data is read only after the journal has been folded into the
 * database file, and SQL runs on a throwaway copy. The fake file system set at the start is shared
 * with the service, so a test can make chosen file steps fail.
 */
#include "restore_fixture.h"

#include "backup/backup_exception.h"
#include "data/database_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void RestoreTest::SetUp()
{
    BackupTest::SetUp();
    m_files = std::make_shared<FakeFileSystem>();
    service().setFileSystemForTests(m_files);
}

QString RestoreTest::brandingFolder() const
{
    return QDir(appDataPath()).filePath(u"branding"_s);
}

void RestoreTest::checkpoint()
{
    // TRUNCATE copies the whole write-ahead log into the database file and cuts the log to zero
    // length, so a plain copy of the one file is complete.
    await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); }));
}

QString RestoreTest::liveSql(const QString& sql)
{
    checkpoint();
    const QString copy = homePath() + u"/live-copy.db"_s;
    // QFile::copy does not overwrite, so a copy left over from an earlier call would make it fail.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(databasePath(), copy));
    const QString result = sqlite(copy, sql);
    QFile::remove(copy);
    return result;
}

QString RestoreTest::liveDumpCopy()
{
    return liveSql(u".dump"_s);
}

QMap<QString, QByteArray> RestoreTest::folderFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are included so that stray dot files count as a difference too;
    // subfolders are not entered, and a missing folder gives an empty map.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        files.insert(name, readFile(QDir(folder).filePath(name)));
    }
    return files;
}

RestoreTest::Snapshot RestoreTest::snapshot(const QString& chosen)
{
    checkpoint();
    Snapshot s;
    s.databaseBytes = readFile(databasePath());
    s.dump = liveDumpCopy();
    s.pictures = folderFiles(picturesFolder());
    s.branding = folderFiles(brandingFolder());
    s.backups = entriesOf(defaultBackupFolder());
    // For a file that does not exist the field stays null, which tells expectUnchanged to skip
    // comparing it.
    if (QFileInfo::exists(chosen)) {
        s.chosen = readFile(chosen);
    }
    return s;
}

QString RestoreTest::restoreFailure(const QString& path)
{
    try {
        await(service().restoreFromFile(path));
    } catch (const BackupException& e) {
        return e.message();
    }
    ADD_FAILURE() << "the restore succeeded";
    return {};
}

QString RestoreTest::prefixOf(const QString& text)
{
    // Without an @ indexOf gives -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(u'@'));
}

QString withoutLines(const QString& dump, const QStringList& needles)
{
    QStringList kept;
    for (const QString& line : dump.split(u'\n')) {
        bool drop = false;
        for (const QString& needle : needles) {
            drop = drop || line.contains(needle);
        }
        if (!drop) {
            kept << line;
        }
    }
    return kept.join(u'\n');
}

QStringList RestoreTest::restoreLeftovers() const
{
    QStringList leftovers;
    for (const QString& folder : {appDataPath(), QFileInfo(picturesFolder()).absolutePath()}) {
        for (const QString& name : entriesOf(folder)) {
            if (name.contains(u".restore_"_s)) {
                leftovers << name;
            }
        }
    }
    return leftovers;
}

void RestoreTest::expectUnchanged(const Snapshot& before, const QString& chosen, bool reachedSafetyBackup)
{
    EXPECT_FALSE(service().isRestoreRunning());
    EXPECT_FALSE(service().isRestoring());
    EXPECT_FALSE(DatabaseService::instance().isSuspended());
    checkpoint();
    // Before the safety backup nothing may have written to the database, so its bytes can be
    // compared. Afterwards the backup's own entries have changed the file, and only the dumps are
    // comparable.
    if (!reachedSafetyBackup) {
        EXPECT_EQ(readFile(databasePath()), before.databaseBytes);
        EXPECT_EQ(entriesOf(defaultBackupFolder()), before.backups);
    } else {
        // Only the safety backup's own traces: its time, its audit entry and that of the setting.
        QStringList added;
        const QStringList old = before.dump.split(u'\n');
        for (const QString& line : liveDumpCopy().split(u'\n')) {
            if (!old.contains(line)) {
                added << line;
            }
        }
        for (const QString& line : added) {
            const bool own = line.contains(u"'last_backup_at'"_s)
                || (line.startsWith(u"INSERT INTO audit_logs"_s)
                    && (line.contains(u"'backup.create'"_s) || line.contains(u"'settings.update'"_s)));
            EXPECT_TRUE(own) << line.toStdString();
        }
        // The loop above judges only added lines. This comparison finds lines that were lost,
        // changed or moved, with the backup's own kinds of line taken out of both sides.
        EXPECT_EQ(withoutLines(liveDumpCopy(), {u"'last_backup_at'"_s, u"INSERT INTO audit_logs"_s}),
            withoutLines(before.dump, {u"'last_backup_at'"_s, u"INSERT INTO audit_logs"_s}));
        const QStringList backups = entriesOf(defaultBackupFolder());
        // Stops here on a wrong count, because last() needs a non-empty list; the newest backup is
        // taken to be listed last.
        ASSERT_EQ(backups.size(), before.backups.size() + 1);
        const QString safety = QDir(defaultBackupFolder()).filePath(backups.last());
        EXPECT_NO_THROW(BackupService::inspectBackup(safety, backups.last()));
    }
    EXPECT_EQ(folderFiles(picturesFolder()), before.pictures);
    EXPECT_EQ(folderFiles(brandingFolder()), before.branding);
    EXPECT_EQ(restoreLeftovers(), QStringList());
    if (!before.chosen.isNull()) {
        EXPECT_EQ(readFile(chosen), before.chosen);
    }
    // The original is open and takes writes.
    EXPECT_NO_THROW(setSetting(u"probe_after_restore"_s, u"1"_s));
    setSetting(u"probe_after_restore"_s, std::nullopt);
}

QString RestoreTest::dumpWithoutBackupTables(const QString& file) const
{
    const QString copy = homePath() + u"/dump-copy.db"_s;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    // IF EXISTS lets a bare database, which has neither table, pass through as well.
    sqlite(copy, u"DROP TABLE IF EXISTS backup_files; DROP TABLE IF EXISTS backup_manifest;"_s);
    const QString dump = sqlite(copy, u".dump"_s);
    QFile::remove(copy);
    return dump;
}

QMap<QString, QByteArray> RestoreTest::embeddedFiles(const QString& file)
{
    QMap<QString, QByteArray> files;
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    if (!db.tableExists("backup_files")) {
        return files;
    }
    SQLite::Statement rows(db, "SELECT path, bytes FROM backup_files");
    while (rows.executeStep()) {
        // SQLite's pointer to the blob is valid only until the next step; QByteArray makes its own
        // copy of the bytes before that.
        const SQLite::Column bytes = rows.getColumn(1);
        files.insert(QString::fromStdString(rows.getColumn(0).getString()),
            QByteArray(static_cast<const char*>(bytes.getBlob()), bytes.getBytes()));
    }
    return files;
}

void RestoreTest::expectRestored(
    const QString& backupPath, const QStringList& relinked, const QMap<QString, QByteArray>& keptPictures)
{
    EXPECT_FALSE(service().isRestoreRunning());
    EXPECT_FALSE(service().isRestoring());
    checkpoint();
    QStringList own{u"'backup.restore'"_s, u"'user.logout'"_s};
    for (const QString& key : relinked) {
        own << u"INSERT INTO app_settings VALUES('"_s + key + u"'"_s;
    }
    // The same lines go from both sides, as the backup may hold such entries itself. The dumps can
    // match only when the backup has the current schema, since an older file is migrated on
    // opening.
    EXPECT_EQ(withoutLines(liveDumpCopy(), own), withoutLines(dumpWithoutBackupTables(backupPath), own));
    EXPECT_EQ(liveSql(u"PRAGMA integrity_check"_s), u"ok"_s);
    EXPECT_EQ(liveSql(u"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'backup_%'"_s), u"0"_s);
    const QMap<QString, QByteArray> pictures = folderFiles(picturesFolder());
    const QMap<QString, QByteArray> embedded = embeddedFiles(backupPath);
    for (auto it = embedded.cbegin(); it != embedded.cend(); ++it) {
        if (it.key().startsWith(u"product_images/"_s)) {
            // The prefix product_images/ has 15 characters, so product_images/own.jpg is looked up
            // as own.jpg.
            EXPECT_EQ(pictures.value(it.key().mid(15)), it.value()) << it.key().toStdString();
        }
    }
    for (auto it = keptPictures.cbegin(); it != keptPictures.cend(); ++it) {
        // Where the backup has a picture of the same name, the backup's bytes win and were checked
        // above.
        if (!embedded.contains(u"product_images/"_s + it.key())) {
            EXPECT_EQ(pictures.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_EQ(restoreLeftovers(), QStringList());
}

} // namespace zavod::test

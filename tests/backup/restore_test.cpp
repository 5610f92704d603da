/*
 * Runs restores through the service on a fixture shop and checks the outcome, mainly with the
 * fixture's expectRestored and expectUnchanged. The success cases cover backups with files, a bare
 * database and older schemas. The failure cases cover files refused on inspection and errors
 * forced at later steps by the fake file system, by hooks or by a blocked folder. The last case
 * keeps writing to the database while its file is swapped. Tests that force a failure and go on
 * must clear it themselves before the next step relies on the service.
 */
#include "backup/backup_exception.h"
#include "data/database_service.h"
#include "data/legacy_files.h"
#include "restore_fixture.h"
#include "support/database_gate.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class RestoreServiceTest : public test::RestoreTest {
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        writeShopFixture();
    }

    // A backup of the shop as the fixture made it, then the live data and files moved on from it.
    BackupFile backupThenChange()
    {
        const BackupFile made = backup();
        // Both changes must disappear in a restore, so a restore that did nothing cannot pass the
        // dump comparison.
        addProduct(u"Sold after the backup"_s, 9);
        setSetting(u"store_name"_s, u"Changed after the backup"_s);
        return made;
    }
    QString auditDetails(const QString& action)
    {
        // Takes the last row as the newest. No row, or a row without details, gives an empty
        // string, so the comparison fails instead of the program.
        const QList<AuditLogEntry> rows = auditRows(action);
        return rows.isEmpty() ? QString() : rows.last().details.value_or(QString());
    }
    QString setting(const QString& key)
    {
        return test::await(SettingsRepository().get(key)).value_or(QString());
    }
    void restore(const QString& path) { test::await(service().restoreFromFile(path)); }
};

TEST_F(RestoreServiceTest, AFormatTwoBackupBringsBackTheDataAndPicturesAndKeepsLogosThatAreStillInPlace)
{
    const BackupFile made = backupThenChange();
    // A picture the backup holds is gone, another the backup lacks stays.
    QFile::remove(QDir(picturesFolder()).filePath(u"own.jpg"_s));
    writeFile(QDir(picturesFolder()).filePath(u"later.jpg"_s), "a picture taken after the backup");
    // Read after the edits, so it lists later.jpg and lacks own.jpg. The restore must keep the
    // first and bring back the second.
    const QMap<QString, QByteArray> kept = folderFiles(picturesFolder());

    restore(made.path);

    expectRestored(made.path, {}, kept);
    EXPECT_EQ(setting(u"store_logo_path"_s), storeLogoPath());
    EXPECT_EQ(setting(u"receipt_logo_path"_s), receiptLogoPath());
    // The 4 counts every embedded file, two pictures and two logos, although shared.jpg was
    // already in place with the same bytes.
    EXPECT_EQ(auditDetails(u"backup.restore"_s),
        u"Database restored from "_s + made.path + u" (format 2, schema v7, 4 file(s) restored)"_s);
    EXPECT_EQ(auditRows(u"backup.restore"_s).last().entityId, made.name);
    // The restore's files sit under the logo names of their digests, beside the settings' own.
    EXPECT_EQ(entriesOf(brandingFolder()).size(), 2);
}

TEST_F(RestoreServiceTest, OnAnotherComputerTheLogosArePointedAtTheirRestoredFilesOnceEach)
{
    const BackupFile made = backupThenChange();
    QFile::remove(storeLogoPath());
    QFile::remove(receiptLogoPath());

    restore(made.path);
    expectRestored(made.path, {u"store_logo_path"_s, u"receipt_logo_path"_s}, {});
    EXPECT_TRUE(auditDetails(u"backup.restore"_s).endsWith(u"4 file(s) restored, 2 logo path(s) updated)"_s));
    const QString storeFile = setting(u"store_logo_path"_s);
    const QString receiptFile = setting(u"receipt_logo_path"_s);
    EXPECT_EQ(QFileInfo(storeFile).absolutePath(), brandingFolder());
    // The name is made of the logo's kind, the first 12 characters of the file's SHA-256 and the
    // extension kept in the backup, so the same bytes get the same name in every restore.
    EXPECT_EQ(QFileInfo(storeFile).fileName(), u"store_logo_"_s + sha256sum(storeFile).left(12) + u".png"_s);
    EXPECT_EQ(readFile(storeFile), storeLogo());
    EXPECT_EQ(readFile(receiptFile), receiptLogo());
    // No extension in the backup: none on the file.
    EXPECT_EQ(QFileInfo(receiptFile).fileName(), u"receipt_logo_"_s + sha256sum(receiptFile).left(12));

    // The same backup again: every file already there, none written; the settings are relinked
    // to the same files.
    const int writes = files().count(FakeFileSystem::Step::write);
    restore(made.path);
    EXPECT_EQ(files().count(FakeFileSystem::Step::write), writes);
    EXPECT_EQ(setting(u"store_logo_path"_s), storeFile);
    EXPECT_EQ(entriesOf(brandingFolder()),
        (QStringList{QFileInfo(receiptFile).fileName(), QFileInfo(storeFile).fileName()}));
}

TEST_F(RestoreServiceTest, APictureOfTheSameNameIsReplacedAndTheSafetyBackupHoldsTheOriginal)
{
    const BackupFile made = backupThenChange();
    const QString shared = QDir(picturesFolder()).filePath(u"shared.jpg"_s);
    writeFile(shared, "the owner's newer picture under the same name");

    restore(made.path);

    EXPECT_EQ(readFile(shared), sharedPicture());
    const QStringList backups = entriesOf(defaultBackupFolder());
    // One is the chosen backup, the other the safety backup made during the restore. That one must
    // be taken before the pictures are replaced, or the owner's newer picture would be lost.
    ASSERT_EQ(backups.size(), 2);
    const QString safety = QDir(defaultBackupFolder()).filePath(backups.last());
    EXPECT_NE(safety, made.path);
    EXPECT_EQ(embeddedFiles(safety).value(u"product_images/shared.jpg"_s),
        QByteArray("the owner's newer picture under the same name"));
}

TEST_F(RestoreServiceTest, ABareDatabaseIsRestoredAsItIsWithNoFiles)
{
    // The raw bytes of the live file are copied next, so the journal must be folded in first or
    // recent rows would be missing.
    checkpoint();
    const QString bare = homePath() + u"/usb/shop.db"_s;
    writeFile(bare, readFile(databasePath()));
    addProduct(u"Sold after the copy"_s, 9);

    restore(bare);

    expectRestored(bare, {}, folderFiles(picturesFolder()));
    EXPECT_EQ(auditDetails(u"backup.restore"_s),
        u"Database restored from "_s + bare + u" (format 1, schema v7, 0 file(s) restored)"_s);
}

TEST_F(RestoreServiceTest, OlderSchemaVersionsAreMigratedWhenTheRestoredFileOpens)
{
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        const QString legacy = homePath() + u"/legacy/v"_s + QString::number(version) + u".db"_s;
        QDir().mkpath(QFileInfo(legacy).absolutePath());
        test::buildLegacyFile(legacy, version);
        // The bytes are compared after the restore, because the migration must run on the restored
        // data and leave the chosen file at its old version.
        const QByteArray chosen = readFile(legacy);
        restore(legacy);
        EXPECT_EQ(liveSql(u"PRAGMA user_version"_s), u"7"_s);
        EXPECT_EQ(liveSql(u"PRAGMA integrity_check"_s), u"ok"_s);
        EXPECT_EQ(readFile(legacy), chosen);
        // The entry names the version of the chosen file and not the migrated one: v3.db gives
        // (format 1, schema v3, 0 file(s) restored).
        EXPECT_TRUE(
            auditDetails(u"backup.restore"_s)
                .endsWith(u"(format 1, schema v"_s + QString::number(version) + u", 0 file(s) restored)"_s));
        EXPECT_EQ(restoreLeftovers(), QStringList());
    }
}

TEST_F(RestoreServiceTest, AFileThatFailsInspectionChangesNothing)
{
    const BackupFile good = backup();
    const QByteArray goodBytes = readFile(good.path);
    struct Case {
        QString name;
        QByteArray bytes; // written as is, or the good backup edited by `sql`
        QString sql;
        std::function<QString(const QString&)> expected;
    };
    const auto notBackup = [](const QString& n) { return BackupException::notBackup(n).message(); };
    const auto notPosData = [](const QString& n) { return BackupException::notPosData(n).message(); };
    const auto newer = [](const QString& n) { return BackupException::newerVersion(n).message(); };
    // Takes the detail now and the file name later, so that the result fits the expected field,
    // which is called with the name alone. The detail is copied into the inner function because
    // the outer one has returned by then.
    const auto damaged = [](const QString& detail) {
        return [detail](const QString& n) { return BackupException::damaged(n, detail).message(); };
    };
    // Each entry breaks one rule. 13 bytes are less than SQLite's 16-byte header; version 8 is
    // above the current 7; emptying products contradicts the row count in the manifest; an added
    // trigger makes the file count as foreign; and the path with ../ would leave the pictures
    // folder.
    const Case cases[] = {
        {u"short.db"_s, QByteArray("SQLite format", 13), {}, notBackup},
        {u"notes.db"_s, "Shop notes: order more tea.\n", {}, notBackup},
        {u"version8.db"_s, goodBytes, u"PRAGMA user_version = 8"_s, newer},
        {u"version0.db"_s, goodBytes, u"PRAGMA user_version = 0"_s, notPosData},
        {u"format3.db"_s, goodBytes, u"UPDATE backup_manifest SET value = '3' WHERE key = 'format_version'"_s,
            newer},
        {u"no-files.db"_s, goodBytes, u"DELETE FROM backup_manifest WHERE key = 'files'"_s,
            damaged(u"files"_s)},
        {u"rows-removed.db"_s, goodBytes, u"DELETE FROM products"_s, damaged(u"products"_s)},
        {u"trigger.db"_s, goodBytes,
            u"CREATE TRIGGER wipe AFTER INSERT ON app_settings BEGIN DELETE FROM users; END"_s, notPosData},
        {u"climbing.db"_s, goodBytes,
            u"UPDATE backup_files SET path = 'product_images/../../pos.db' WHERE path = 'product_images/own.jpg'"_s,
            damaged(u"product_images/../../pos.db"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = homePath() + u"/cases/"_s + c.name;
        writeFile(path, c.bytes);
        if (!c.sql.isEmpty()) {
            sqlite(path, c.sql);
        }
        const Snapshot before = snapshot(path);
        EXPECT_EQ(restoreFailure(path), c.expected(c.name));
        // Inspection comes before the safety backup, so the live file must be the same byte for
        // byte and no backup may have been added.
        expectUnchanged(before, path, false);
    }
}

TEST_F(RestoreServiceTest, AMissingFileOrASecondRestoreIsRefused)
{
    const BackupFile made = backup();
    const QString gone = homePath() + u"/usb/pos_backup_20260101_000000.db"_s;
    Snapshot before = snapshot(gone);
    EXPECT_EQ(
        restoreFailure(gone), BackupException::fileMissing(u"pos_backup_20260101_000000.db"_s).message());
    expectUnchanged(before, gone, false);

    // A QCoro task starts running at the call, so the restore is already marked as running before
    // anything waits for it. The refusal of the second must not disturb the first, which is
    // awaited and checked afterwards.
    QCoro::Task<> first = service().restoreFromFile(made.path);
    EXPECT_TRUE(service().isRestoreRunning());
    EXPECT_EQ(restoreFailure(made.path), BackupException::restoreInProgress().message());
    test::await(std::move(first));
    expectRestored(made.path, {}, {});
}

TEST_F(RestoreServiceTest, ABackupAlreadyRunningAtTheSafetyStepIsJoined)
{
    const BackupFile made = backupThenChange();
    // The gate is in place before the backup starts and opens only in the hook, after the hook has
    // noted whether that backup was still running.
    std::optional<test::DatabaseGate> gate;
    gate.emplace();
    QCoro::Task<BackupFile> scheduled = service().backupNow();
    bool sawRunning = false;
    service().setRestoreStepHookForTests([&](RestoreStep step) {
        if (step == RestoreStep::safetyBackup) {
            sawRunning = service().isBackupRunning();
            gate->open();
        }
    });
    restore(made.path);
    const BackupFile joined = test::await(std::move(scheduled));
    EXPECT_TRUE(sawRunning);
    // The running backup served as the safety backup: one file more, not two.
    EXPECT_EQ(entriesOf(defaultBackupFolder()), (QStringList{made.name, joined.name}));
    EXPECT_NO_THROW(BackupService::inspectBackup(joined.path, joined.name));
    expectRestored(made.path, {}, {});
}

// Every step that can fail puts everything back and says why.
TEST_F(RestoreServiceTest, AFailureAtAnyStepPutsEverythingBack)
{
    using Step = FakeFileSystem::Step;
    // arrange sets up the failure before the snapshot is taken; undo removes what the general
    // reset at the end of the loop does not.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString expectedPrefix;
        bool reachesSafetyBackup;
        std::function<void()> undo = [] {};
    };
    const QString failedPrefix = prefixOf(BackupException::restoreFailed(u"@"_s).message());
    const QString blocker = homePath() + u"/blocker"_s;
    // From the extraction on, the safety backup exists. Failing the second write or the third move
    // leaves earlier ones done, so there is something to take back.
    const Case cases[] = {
        {"staging copy", [&] { files().failAt(Step::copy, 1, u"Input/output error"_s); }, failedPrefix,
            false},
        {"safety backup",
            [&] {
                // A folder cannot be created below a plain file, so the safety backup fails. The
                // settings are loaded again so that the service takes up the new folder.
                writeFile(blocker, "a file, not a folder");
                setSetting(u"backup_dir"_s, blocker + u"/backups"_s);
                test::await(service().loadSettings());
            },
            u"Could not create backup directory "_s, false,
            [&] {
                setSetting(u"backup_dir"_s, std::nullopt);
                test::await(service().loadSettings());
                QFile::remove(blocker);
            }},
        {"extraction on a full disk", [&] { files().failAt(Step::write, 2, u"No space left on device"_s); },
            failedPrefix, true},
        {"switch to DELETE",
            [&] {
                // A plain runtime_error stands for a failure of the database. The service has to
                // turn it into a BackupException, the only kind restoreFailure catches.
                service().setRestoreStepHookForTests([](RestoreStep step) {
                    if (step == RestoreStep::journalSwitch) {
                        throw std::runtime_error("database is locked");
                    }
                });
            },
            failedPrefix, true, [&] { service().setRestoreStepHookForTests({}); }},
        {"link", [&] { files().failAt(Step::link, 1, u"Operation not permitted"_s); }, failedPrefix, true},
        {"rename", [&] { files().failAt(Step::rename, 1, u"Permission denied"_s); }, failedPrefix, true},
        {"second picture move", [&] { files().failAt(Step::move, 3, u"Permission denied"_s); }, failedPrefix,
            true},
        {"reopen",
            [&] {
                service().setRestoreStepHookForTests([](RestoreStep step) {
                    if (step == RestoreStep::reopen) {
                        throw std::runtime_error("the restored database could not be opened");
                    }
                });
            },
            failedPrefix, true, [&] { service().setRestoreStepHookForTests({}); }},
    };
    const BackupFile made = backupThenChange();
    // Files that differ from those in place, so that every kind of move happens.
    writeFile(QDir(picturesFolder()).filePath(u"shared.jpg"_s), "changed after the backup");
    // With this picture and the store logo missing, the restore has to add files, which must be
    // gone again after each failure.
    QFile::remove(QDir(picturesFolder()).filePath(u"own.jpg"_s));
    QFile::remove(storeLogoPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Comes after arrange, whose changed setting belongs to the state to be kept, and is taken
        // anew each round because earlier safety backups have added files and entries.
        const Snapshot before = snapshot(made.path);
        const QString message = restoreFailure(made.path);
        EXPECT_TRUE(message.startsWith(c.expectedPrefix)) << message.toStdString();
        expectUnchanged(before, made.path, c.reachesSafetyBackup);
        c.undo();
        // Resets every kind of step, so that a failure armed in this round cannot strike in the
        // next.
        files().failAt(Step::copy, 0, {});
        for (const Step step : {Step::write, Step::link, Step::rename, Step::move}) {
            files().failAt(step, 0, {});
        }
    }
}

TEST_F(RestoreServiceTest, AMigrationThatFailsOnReopenPutsTheOriginalBack)
{
    const QString legacy = homePath() + u"/legacy/v6.db"_s;
    QDir().mkpath(QFileInfo(legacy).absolutePath());
    // An older version is needed here: a file at the current version 7 would need no upgrade that
    // could fail.
    test::buildLegacyFile(legacy, 6);
    const Snapshot before = snapshot(legacy);
    DatabaseService::instance().setUpgradeHookForTests(
        [](Connection&) { throw std::runtime_error("the upgrade stopped half-way"); });
    const QString message = restoreFailure(legacy);
    DatabaseService::instance().setUpgradeHookForTests({});
    EXPECT_TRUE(message.startsWith(prefixOf(BackupException::restoreFailed(u"@"_s).message())))
        << message.toStdString();
    expectUnchanged(before, legacy, true);
}

// Work that reaches the database while a restore swaps its files waits and then lands in the
// restored one: none fails, none opens the file, none runs on a closed connection.
TEST_F(RestoreServiceTest, WorkDuringTheSwapWaitsAndLandsInTheRestoredDatabase)
{
    const BackupFile made = backupThenChange();
    DatabaseService& db = DatabaseService::instance();
    int failures = 0;
    int done = 0;
    int inFlight = 0;
    int next = 0;
    QStringList issuedWhileHeld;
    const auto write = [&](const QString& who) -> QCoro::Task<> {
        // The key is built before the first co_await, since who may refer to a temporary that is
        // gone once the caller moves on. The running number keeps keys apart; the phone loop
        // starts first and so gets probe_phone_1.
        const QString key = u"probe_"_s + who + u"_"_s + QString::number(++next);
        if (db.isSuspended()) {
            issuedWhileHeld << key;
        }
        ++inFlight;
        try {
            co_await db.transaction([key](Connection& c) {
                c.execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES (?, '1', '')"_s, {key});
            });
            co_await db.run(
                [](Connection& c) { return c.select(u"SELECT COUNT(*) FROM products"_s).next(); });
            ++done;
        } catch (const std::exception&) {
            ++failures;
        }
        --inFlight;
    };
    bool restoring = true;
    // The phone server: one request after another.
    const auto phone = [&]() -> QCoro::Task<> {
        while (restoring) {
            co_await write(u"phone"_s);
        }
    };
    QCoro::Task<> phoneLoop = phone();
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The limit keeps requests from piling up without end while the database is held.
        if (inFlight < 50) {
            runDetached(u"probe"_s, write(u"timer"_s));
        }
    });
    timer.start();
    // Certainly one request while the files are swapped, however fast the machine is.
    service().setRestoreStepHookForTests([&](RestoreStep step) {
        if (step == RestoreStep::reopen) {
            runDetached(u"probe"_s, write(u"swap"_s));
        }
    });
    const int opens = db.openCountForTests();
    restore(made.path);
    restoring = false;
    timer.stop();
    test::await(std::move(phoneLoop));
    // Detached requests hold references to this function's variables, so they must have ended
    // before it returns.
    test::waitFor([&] { return inFlight == 0; });

    EXPECT_EQ(failures, 0);
    EXPECT_GT(done, 0);
    // The one opening is that of the restored file; a waiting request that opened the database
    // itself would make it more.
    EXPECT_EQ(db.openCountForTests(), opens + 1);
    // Without such a request the loop below would check nothing.
    ASSERT_FALSE(issuedWhileHeld.isEmpty());
    for (const QString& key : issuedWhileHeld) {
        EXPECT_EQ(liveSql(u"SELECT COUNT(*) FROM app_settings WHERE key = '"_s + key + u"'"_s), u"1"_s)
            << key.toStdString();
    }
    // What was written before the swap belonged to the data that was replaced.
    EXPECT_EQ(liveSql(u"SELECT COUNT(*) FROM app_settings WHERE key = 'probe_phone_1'"_s), u"0"_s);
}

} // namespace
} // namespace zavod

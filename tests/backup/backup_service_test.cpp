/*
 * Drives a real BackupService over a test database and folder, and checks its settings, schedule,
 * pruning, deletion, audit entries and staging clean-up. A test typically stores settings, calls
 * load() so that the service takes them up, triggers a backup or a scheduled check, and then looks
 * at the folder, the audit rows and the announced changes. The service's tasks are awaited to
 * their end, except where an overlap or a check left running is the point. Tests that depend on
 * the age or order of backups pin the clock.
 */
#include "backup/backup_exception.h"
#include "backup/backup_fixture.h"
#include "core/string_list_json.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BackupServiceTest : public test::BackupTest {
protected:
    void load() { test::await(service().loadSettings()); }
    QList<BackupFile> list() { return test::await(service().listBackups()); }
    // Returns the text of the BackupException that `run` throws. If nothing is thrown the test is
    // marked as failed and the text is empty; an exception of another type is not caught here.
    QString messageOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const BackupException& e) {
            return e.message();
        }
        ADD_FAILURE() << "no BackupException";
        return {};
    }
};

TEST_F(BackupServiceTest, EachSettingIsReadByItsOwnRule)
{
    struct Case {
        QString key;
        std::optional<QString> value;
        std::function<bool(const BackupService&)> holds;
    };
    const QDateTime march13(QDate(2026, 3, 13), QTime(9, 30), Qt::UTC);
    // Numbers below 1 are raised to 1, while text that is no number, or twenty digits that
    // overflow, gives the default of 30. The schedule is switched off by exactly "0": "false" and
    // even " 0" leave it on. A folder setting is trimmed at its ends but keeps inner blanks, and
    // one of blanks alone counts as not set. An unreadable last time counts as no backup.
    const Case cases[] = {
        {u"backup_retention"_s, u"0"_s, [](const BackupService& s) { return s.retention() == 1; }},
        {u"backup_retention"_s, u"-5"_s, [](const BackupService& s) { return s.retention() == 1; }},
        {u"backup_retention"_s, u"abc"_s, [](const BackupService& s) { return s.retention() == 30; }},
        {u"backup_retention"_s, u"12"_s, [](const BackupService& s) { return s.retention() == 12; }},
        {u"backup_retention"_s, u"99999999999999999999"_s,
            [](const BackupService& s) { return s.retention() == 30; }},
        {u"backup_retention"_s, std::nullopt, [](const BackupService& s) { return s.retention() == 30; }},
        {u"backup_frequency"_s, u" Weekly "_s,
            [](const BackupService& s) { return s.frequency() == BackupFrequency::weekly; }},
        {u"backup_frequency"_s, u"yearly"_s,
            [](const BackupService& s) { return s.frequency() == BackupFrequency::daily; }},
        {u"backup_frequency"_s, u"monthly"_s,
            [](const BackupService& s) { return s.frequency() == BackupFrequency::monthly; }},
        {u"backup_frequency"_s, std::nullopt,
            [](const BackupService& s) { return s.frequency() == BackupFrequency::daily; }},
        {u"backup_schedule_enabled"_s, u"false"_s,
            [](const BackupService& s) { return s.scheduleEnabled(); }},
        {u"backup_schedule_enabled"_s, u"0"_s, [](const BackupService& s) { return !s.scheduleEnabled(); }},
        {u"backup_schedule_enabled"_s, u" 0"_s, [](const BackupService& s) { return s.scheduleEnabled(); }},
        {u"backup_schedule_enabled"_s, std::nullopt,
            [](const BackupService& s) { return s.scheduleEnabled(); }},
        {u"backup_dir"_s, u"   "_s,
            [this](const BackupService& s) {
                return !s.backupDirSetting() && s.backupFolder(false) == defaultBackupFolder();
            }},
        {u"backup_dir"_s, u" /srv/shop backups "_s,
            [](const BackupService& s) { return s.backupFolder(false) == u"/srv/shop backups"_s; }},
        {u"last_backup_at"_s, u"yesterday"_s, [](const BackupService& s) { return !s.lastBackupAt(); }},
        {u"last_backup_at"_s, dateParam(march13),
            [march13](const BackupService& s) { return s.lastBackupAt() == march13; }},
    };
    for (const Case& c : cases) {
        // Values from earlier rows stay stored, which does no harm because a row's check looks at
        // the field of its own key. A later row for the same key replaces the value, and
        // std::nullopt has to bring back the default.
        setSetting(c.key, c.value);
        load();
        EXPECT_TRUE(c.holds(service()))
            << c.key.toStdString() << " = " << c.value.value_or(u"<none>"_s).toStdString();
    }
}

TEST_F(BackupServiceTest, TheCheckBacksUpOnceTheIntervalHasPassedAndTreatsAFutureOrUnreadableTimeAsNone)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    // With the clock standing still, a backup's age is exact to the second and cannot drift over a
    // boundary during the run.
    test::ScopedFakeClock clock(now);
    constexpr qint64 kMinute = 60;
    constexpr qint64 kDay = 86'400;
    struct Case {
        QString frequency;
        std::optional<QString> last;
        bool backsUp;
        // Rows that leave this out run with the schedule on; the last row alone sets "0".
        QString enabled = u"1"_s;
    };
    // A negative argument gives a time ahead of now: ago(-3600) is one hour in the future.
    const auto ago = [now](qint64 seconds) { return dateParam(now.addSecs(-seconds)); };
    // An age equal to the interval is enough. For daily, 86,400 seconds backs up while 86,340 does
    // not; weekly and monthly are tested the same way, one minute short and exactly on time. A
    // last time in the future would otherwise hold backups off until the clock caught up, so it
    // counts as none.
    const Case cases[] = {
        {u"daily"_s, ago(kDay - kMinute), false},
        {u"daily"_s, ago(kDay), true},
        {u"weekly"_s, ago(7 * kDay - kMinute), false},
        {u"weekly"_s, ago(7 * kDay), true},
        {u"monthly"_s, ago(30 * kDay - kMinute), false},
        {u"monthly"_s, ago(30 * kDay), true},
        {u"daily"_s, u"not a time"_s, true},
        {u"monthly"_s, ago(-3600), true},
        {u"daily"_s, std::nullopt, true},
        {u"daily"_s, std::nullopt, false, u"0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency.toStdString() + " " + c.last.value_or(u"<none>"_s).toStdString());
        setSetting(u"backup_frequency"_s, c.frequency);
        setSetting(u"last_backup_at"_s, c.last);
        setSetting(u"backup_schedule_enabled"_s, c.enabled);
        load();
        // Backups pile up from row to row, so the growth is compared, not the total. Six rows
        // write a file, well under the default retention of 30, so pruning does not disturb the
        // count.
        const qsizetype before = list().size();
        test::await(service().runScheduledCheck());
        EXPECT_EQ(list().size(), before + (c.backsUp ? 1 : 0));
        if (c.backsUp) {
            // The new time must be both in the service's memory and in the stored settings, or a
            // restart would see the old one.
            EXPECT_EQ(service().lastBackupAt(), now);
            EXPECT_EQ(test::await(SettingsRepository().get(u"last_backup_at"_s)), dateParam(now));
        }
    }
}

TEST_F(BackupServiceTest, WhileRestoringNoBackupStartsAndTheCheckDoesNothing)
{
    service().setRestoring(true);
    // A direct request is refused with an exception the user can read, while the scheduled check
    // below returns quietly.
    EXPECT_EQ(messageOf([this] { backup(); }),
        u"A restore is in progress \u2014 try again when it has finished."_s);
    test::await(service().runScheduledCheck());
    // The missing folder proves that neither call got as far as preparing a place for the file.
    EXPECT_FALSE(QFileInfo::exists(defaultBackupFolder()));
    // The flag is the one thing in the way: once it is cleared, the same request succeeds.
    service().setRestoring(false);
    EXPECT_EQ(backup().name.left(11), u"pos_backup_"_s);
}

TEST_F(BackupServiceTest, TwoOverlappingRequestsWriteOneFileAndBothGetIt)
{
    // Neither task is awaited yet. A QCoro task starts running when it is called, so the first
    // backup is already under way when the second request arrives and joins it.
    QCoro::Task<BackupFile> first = service().backupNow();
    QCoro::Task<BackupFile> second = service().backupNow();
    EXPECT_TRUE(service().isBackupRunning());
    // The schedule leaves a running backup alone.
    test::await(service().runScheduledCheck());
    // Tasks can be moved but not copied, hence std::move.
    const BackupFile a = test::await(std::move(first));
    const BackupFile b = test::await(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(service().isBackupRunning());
    EXPECT_EQ(list(), QList<BackupFile>{a});
    // One audit row shows that the work was done once, not that two results happened to be equal.
    EXPECT_EQ(auditRows(u"backup.create"_s).size(), 1);
    // Once it is over, the next request makes a backup of its own.
    EXPECT_NE(backup().path, a.path);
}

TEST_F(BackupServiceTest, AFailingScheduledBackupIsLoggedAndTriedAgainAtTheNextTick)
{
    // A plain file where a parent folder should be makes creating the backup folder fail, whatever
    // rights the user running the tests has.
    const QString blocker = homePath() + u"/blocker"_s;
    writeFile(blocker, "a file, not a folder");
    const QString folder = blocker + u"/backups"_s;
    setSetting(u"backup_dir"_s, folder);
    load();
    {
        test::ScopedLogCapture log;
        // The failure must not come out of the await: an exception here would end the test,
        // whereas the service is expected to log it.
        test::await(service().runScheduledCheck());
        const QList<QString> warnings = log.texts(QtWarningMsg);
        // The count is an ASSERT because the next check reads the first element.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(
            u"BackupService: scheduled backup failed: Could not create backup directory "_s + folder
            + u": "_s))
            << warnings[0].toStdString();
    }
    // A failed run leaves the last time unset in memory and in the settings; that is why the next
    // check still finds a backup due.
    EXPECT_FALSE(service().lastBackupAt());
    EXPECT_EQ(test::await(SettingsRepository().get(u"last_backup_at"_s)), std::nullopt);

    // With the blocker gone the same folder path can be created, so the retry needs neither new
    // settings nor another load().
    QFile::remove(blocker);
    test::await(service().runScheduledCheck());
    EXPECT_EQ(list().size(), 1);
}

TEST_F(BackupServiceTest, RetentionKeepsTheNewestAndOnlyBackupsAreListedPrunedOrDeleted)
{
    // The pinned date lies after the January files below, so the new backup sorts as the newest.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::LocalTime));
    const QDir folder(defaultBackupFolder());
    // Thirty files are exactly the default retention, so one more backup must push out one file.
    // Their content is no database, which shows that listing and pruning go by name.
    for (int day = 1; day <= 30; ++day) {
        writeFile(folder.filePath(backupFileName(QDateTime(QDate(2026, 1, day), QTime(8, 0), Qt::LocalTime))),
            "old");
    }
    const QStringList foreign{
        u"pos_backup_20260101_000000.db.bak"_s, u"POS_BACKUP_20260101_000000.db"_s, u"notes.txt"_s};
    for (const QString& name : foreign) {
        writeFile(folder.filePath(name), "not a backup");
    }
    // Not directly in the folder: never listed.
    writeFile(folder.filePath(u"sub/pos_backup_20250101_000000.db"_s), "nested");
    // The list runs from newest to oldest: 30 January first, 1 January last.
    QList<BackupFile> listed = list();
    ASSERT_EQ(listed.size(), 30);
    EXPECT_EQ(listed.first().name, u"pos_backup_20260130_080000.db"_s);
    EXPECT_EQ(listed.last().name, u"pos_backup_20260101_080000.db"_s);

    const BackupFile made = backup();
    listed = list();
    // 30 old files plus the new one make 31; pruning takes 1 January away and brings it back to
    // 30, with 2 January now the oldest.
    ASSERT_EQ(listed.size(), 30);
    EXPECT_EQ(listed.first(), made);
    EXPECT_EQ(listed.last().name, u"pos_backup_20260102_080000.db"_s);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"pos_backup_20260101_080000.db"_s)));
    for (const QString& name : foreign) {
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    }

    // Deleting: only a backup directly in the folder.
    const QString outside = homePath() + u"/pos_backup_20260102_080000.db"_s;
    // It bears the name of a backup that really is in the list, so only its place can be the
    // reason for refusing it.
    writeFile(outside, "elsewhere");
    // The first five are refused for a wrong name or a wrong place. The last has both right but
    // was pruned above, so it gets the "not found" text instead.
    const std::pair<QString, QString> refusals[] = {
        {folder.filePath(foreign[0]), u"Not a backup file: pos_backup_20260101_000000.db.bak"_s},
        {folder.filePath(foreign[1]), u"Not a backup file: POS_BACKUP_20260101_000000.db"_s},
        {folder.filePath(foreign[2]), u"Not a backup file: notes.txt"_s},
        {outside, u"Not a backup file: pos_backup_20260102_080000.db"_s},
        {folder.filePath(u"sub/pos_backup_20250101_000000.db"_s),
            u"Not a backup file: pos_backup_20250101_000000.db"_s},
        {folder.filePath(u"pos_backup_20260101_080000.db"_s),
            u"The backup file \"pos_backup_20260101_080000.db\" was not found."_s},
    };
    for (const auto& [path, message] : refusals) {
        EXPECT_EQ(
            messageOf([this, target = path] { test::await(deleteBackupFile(service(), target)); }), message);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A spelling of the folder with ".." still names it.
    const QString second = listed[1].path;
    // The default folder is itself named pos_backups, so going up and down again leads back to it.
    // Folders must be compared after resolving "..", not as text.
    test::await(deleteBackupFile(service(), folder.filePath(u"../pos_backups/"_s + listed[1].name)));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(list().size(), 29);
    const QList<AuditLogEntry> deleted = auditRows(u"backup.delete"_s);
    ASSERT_EQ(deleted.size(), 1);
    // The entry records the path as the list gave it, without the ".." used in the request.
    EXPECT_EQ(deleted[0].details, u"Backup deleted: "_s + second);
    EXPECT_EQ(deleted[0].entity, u"backup"_s);
    EXPECT_EQ(deleted[0].entityId, listed[1].name);
    EXPECT_EQ(eventsOf(DataDomain::settings).last(),
        (DataChangeEvent{DataDomain::settings, u"backup.delete"_s, listed[1].name}));
}

TEST_F(BackupServiceTest, AFolderNotMadeYetListsNothingUntilTheNextBackupMakesIt)
{
    // Two levels are missing, so the backup has to create the parent folder as well.
    const QString folder = homePath() + u"/not yet/backups"_s;
    setSetting(u"backup_dir"_s, folder);
    load();
    EXPECT_EQ(list(), QList<BackupFile>());
    // Listing is a read and must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(folder));
    const BackupFile made = backup();
    EXPECT_EQ(made.path, folder + u"/"_s + made.name);
    EXPECT_EQ(list(), QList<BackupFile>{made});
}

TEST_F(BackupServiceTest, TheAuditEntrySaysWhatWentInAndWhatWasMissing)
{
    // Taken before the shop exists, this backup holds no pictures or logos and gives the zero case
    // of the entry's text.
    const BackupFile bare = backup();
    writeShopFixture();
    const BackupFile full = backup();
    // The missing names are read from the manifest inside the backup, so the audit text is
    // compared with what the file itself says.
    const QStringList missing = decodeStringList(
        sqlite(full.path, u"SELECT value FROM backup_manifest WHERE key = 'missing_files'"_s));
    ASSERT_EQ(missing.size(), 3);
    // The shared picture counts once although two products use it: 800 + 550 + 570 + 37 = 1,957
    // bytes in four files.
    const qint64 fileBytes
        = sharedPicture().size() + ownPicture().size() + storeLogo().size() + receiptLogo().size();

    const QList<AuditLogEntry> rows = auditRows(u"backup.create"_s);
    ASSERT_EQ(rows.size(), 2);
    // With nothing missing, the "missing on disk" part is left out altogether, not shown empty.
    EXPECT_EQ(rows[0].details,
        u"Backup created at "_s + bare.path + u" ("_s + QString::number(bare.size)
            + u" bytes; 0 file(s), 0 bytes of pictures and logos)"_s);
    EXPECT_EQ(rows[1].details,
        u"Backup created at "_s + full.path + u" ("_s + QString::number(full.size) + u" bytes; 4 file(s), "_s
            + QString::number(fileBytes) + u" bytes of pictures and logos; missing on disk: "_s
            + missing.join(u", "_s) + u")"_s);
    EXPECT_EQ(rows[1].entity, u"backup"_s);
    EXPECT_EQ(rows[1].entityId, full.name);
    const QList<DataChangeEvent> settings = eventsOf(DataDomain::settings);
    ASSERT_GE(settings.size(), 2);
    // The backup is announced last, after its time has been saved, so a listener reacting to it
    // finds the new time already stored.
    EXPECT_EQ(settings.last(), (DataChangeEvent{DataDomain::settings, u"backup.create"_s, full.name}));
    // Saving the time is a settings write of its own, audited and announced.
    EXPECT_EQ(settings[settings.size() - 2],
        (DataChangeEvent{DataDomain::settings, u"settings.update"_s, u"last_backup_at"_s}));
}

TEST_F(BackupServiceTest, StartingCleansTheStagingRunsTheHourlyTimerAndChecksOnce)
{
    // The suffixes are appended to the database path. The ones with -wal, -shm and -journal are
    // the side files SQLite keeps next to a database.
    const QStringList leftovers{u".restore_tmp"_s, u".restore_tmp-wal"_s, u".restore_tmp-journal"_s,
        u".backup_tmp"_s, u".backup_tmp-shm"_s};
    for (const QString& suffix : leftovers) {
        writeFile(databasePath() + suffix, "left over");
    }
    EXPECT_EQ(BackupService::kFirstCheckDelay, std::chrono::seconds(60));
    // This must come before init(), which starts the delayed first check; with the real delay the
    // test would wait a minute.
    service().setFirstCheckDelayForTests(std::chrono::milliseconds(0));
    EXPECT_EQ(test::await(service().init()), &service());
    ASSERT_NE(service().scheduleTimer(), nullptr);
    EXPECT_TRUE(service().scheduleTimer()->isActive());
    EXPECT_EQ(service().scheduleTimer()->intervalAsDuration(), std::chrono::seconds(3600));
    // The check was started, not awaited: with no backup yet it backs up.
    ASSERT_TRUE(test::waitFor([this] { return !service().isBackupRunning() && service().lastBackupAt(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(list().size(), 1);
    for (const QString& suffix : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(databasePath() + suffix)) << suffix.toStdString();
    }
    // Starting again must not leave a second timer behind, or the hourly check would run twice;
    // the single QTimer child proves it.
    service().startTimer();
    EXPECT_EQ(service().findChildren<QTimer*>().size(), 1);
    service().close();
    // Closing removes the timer itself, so callers must expect a null pointer from then on.
    EXPECT_EQ(service().scheduleTimer(), nullptr);
}

TEST_F(BackupServiceTest, CleaningTheStagingLeavesTheBackupsOwnUnlessAsked)
{
    // Two names of the restore and two of the backup, so that one call can show which group it
    // touches.
    for (const QString& suffix :
        {u".restore_tmp"_s, u".restore_tmp-shm"_s, u".backup_tmp"_s, u".backup_tmp-wal"_s}) {
        writeFile(databasePath() + suffix, "left over");
    }
    // Without an argument the call removes the restore's files and leaves those of the backup;
    // passing true, as below, includes them.
    service().cleanStaging();
    EXPECT_FALSE(QFileInfo::exists(databasePath() + u".restore_tmp"_s));
    EXPECT_FALSE(QFileInfo::exists(databasePath() + u".restore_tmp-shm"_s));
    EXPECT_TRUE(QFileInfo::exists(databasePath() + u".backup_tmp"_s));
    EXPECT_TRUE(QFileInfo::exists(databasePath() + u".backup_tmp-wal"_s));

    // A folder in the way ends the clean-up with one line, and the call still returns.
    QFile::remove(databasePath() + u".backup_tmp"_s);
    // A folder with something in it cannot be removed the way a file can, which forces the
    // clean-up to fail.
    QDir().mkpath(databasePath() + u".backup_tmp"_s + u"/inside"_s);
    test::ScopedLogCapture log;
    service().cleanStaging(true);
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(u"BackupService: could not clean the restore staging: "_s));
    // This file would have been removable. It is still there because the clean-up stops at the
    // first failure instead of going on to the remaining names.
    EXPECT_TRUE(QFileInfo::exists(databasePath() + u".backup_tmp-wal"_s));
}

} // namespace
} // namespace zavod

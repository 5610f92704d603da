/*
 * Starts a second process of the same test program, has it restore a backup and kill itself at a
 * chosen step, then checks what is left on disk. The parent tells the child its home, file and
 * step through environment variables. The child dies either in a hook of the service or as a file
 * operation begins. The parent closes its database before each start, then acts as the next start
 * would and compares the data with the states before and after the restore.
 */
#include "backup/backup_service.h"
#include "data/database_service.h"
#include "platform/posix_file_system.h"
#include "restore_fixture.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Set for the copy of this program that restores and is killed part-way: the home it works in,
// the file it restores and the step it dies at.
constexpr char kHomeVariable[] = "ZAVOD_RESTORE_KILL_HOME";
constexpr char kFileVariable[] = "ZAVOD_RESTORE_KILL_FILE";
constexpr char kStepVariable[] = "ZAVOD_RESTORE_KILL_AT";

[[noreturn]] void die()
{
    // SIGKILL cannot be caught, so no destructor, rollback or flush runs, as in a real sudden end.
    // The abort after it is there because raise is not declared as never returning.
    std::raise(SIGKILL);
    std::abort();
}

// The real file steps, with the process killed as the n-th call of one kind begins.
class KillingFileSystem final : public PosixFileSystem {
public:
    KillingFileSystem(QString kind, int nth)
        : m_kind(std::move(kind))
        , m_nth(nth)
    {
    }
    void copyFile(const QString& from, const QString& to) override
    {
        // Called before the real operation, so that the step it dies at has left nothing on disk.
        // The other overrides keep the same order.
        enter(u"copy"_s);
        PosixFileSystem::copyFile(from, to);
    }
    void writeFile(const QString& path, QByteArrayView bytes) override
    {
        enter(u"write"_s);
        PosixFileSystem::writeFile(path, bytes);
    }
    void link(const QString& existing, const QString& link) override
    {
        enter(u"link"_s);
        PosixFileSystem::link(existing, link);
    }
    void rename(const QString& from, const QString& to) override
    {
        enter(u"rename"_s);
        PosixFileSystem::rename(from, to);
    }
    void move(const QString& from, const QString& to) override
    {
        enter(u"move"_s);
        PosixFileSystem::move(from, to);
    }

private:
    void enter(const QString& kind)
    {
        // The count rises only for the wanted kind. For rename:1, copies and writes leave it at 0,
        // and the first rename makes it 1 and ends the process. A number of 0 never matches.
        if (kind == m_kind && ++m_count == m_nth) {
            die();
        }
    }
    QString m_kind;
    int m_nth;
    int m_count = 0;
};

// The restoring copy: does nothing unless the killing test started it.
TEST(RestoreKillChild, RestoresUntilKilled)
{
    const QByteArray home = qgetenv(kHomeVariable);
    if (home.isEmpty()) {
        GTEST_SKIP() << "run by the kill test only";
    }
    // Both must be set before the service is created, so that the child works in the home it was
    // given.
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    const QString step = QString::fromUtf8(qgetenv(kStepVariable));
    BackupService service;
    if (step.startsWith(u"hook:"_s)) {
        const RestoreStep at = step == u"hook:safetyBackup"_s ? RestoreStep::safetyBackup
            : step == u"hook:journalSwitch"_s                 ? RestoreStep::journalSwitch
                                                              : RestoreStep::reopen;
        service.setRestoreStepHookForTests([at](RestoreStep reached) {
            if (reached == at) {
                die();
            }
        });
    } else {
        service.setFileSystemForTests(
            std::make_shared<KillingFileSystem>(step.section(u':', 0, 0), step.section(u':', 1, 1).toInt()));
    }
    test::await(service.loadSettings());
    test::await(service.restoreFromFile(QString::fromUtf8(qgetenv(kFileVariable))));
    // Reached only when the kill did not happen; the child then exits normally, which the parent
    // reports as a failure.
    ADD_FAILURE() << "the restore ran to its end";
}

class RestoreKillTest : public test::RestoreTest { };

// A restore killed at any step leaves a database that the next start opens whole, and from the
// safety backup on, that backup is whole too.
TEST_F(RestoreKillTest, AKilledRestoreLeavesACompleteDatabaseAndItsSafetyBackup)
{
    writeShopFixture();
    const BackupFile made = backup();
    // These changes make the state before the restore differ from the restored one, so that the
    // comparison below can tell a mix from either.
    addProduct(u"Sold after the backup"_s, 9);
    writeFile(QDir(picturesFolder()).filePath(u"shared.jpg"_s), "changed after the backup");
    const QString restoredDump = dumpWithoutBackupTables(made.path);
    struct Case {
        QString step;
        bool reachesSafetyBackup;
    };
    // The safety-backup hook fires before that backup is made, so a kill there leaves no new file.
    // The rounds share one home: each starts from whatever the round before it left.
    const Case cases[] = {
        {u"copy:1"_s, false},
        {u"hook:safetyBackup"_s, false},
        {u"write:1"_s, true},
        {u"hook:journalSwitch"_s, true},
        {u"link:1"_s, true},
        {u"rename:1"_s, true},
        {u"move:1"_s, true},
        {u"hook:reopen"_s, true},
    };
    DatabaseService& db = DatabaseService::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.toStdString());
        const QStringList backups = entriesOf(defaultBackupFolder());
        test::await(db.close());
        // Closed, the file alone holds the data, and the tool may read it.
        const QString before = sqlite(databasePath(), u".dump"_s);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHomeVariable), homePath());
        environment.insert(QString::fromLatin1(kFileVariable), made.path);
        environment.insert(QString::fromLatin1(kStepVariable), c.step);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=RestoreKillChild.*"_s});
        ASSERT_TRUE(child.waitForFinished(120'000));
        // Death by signal counts as CrashExit. A child that skipped, or finished the restore,
        // exits normally and stops the test here.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        // The next start: the clean-up of the service, then the database as it opens.
        service().cleanStaging(true);
        EXPECT_EQ(restoreLeftovers(), QStringList());
        EXPECT_EQ(sqlite(databasePath(), u"PRAGMA integrity_check"_s), u"ok"_s);
        test::await(db.database());
        checkpoint();
        // A completed safety backup adds its time and audit entries to the original data, so these
        // lines are taken out of all dumps before comparing.
        const QString now
            = test::withoutLines(liveDumpCopy(), {u"'last_backup_at'"_s, u"INSERT INTO audit_logs"_s});
        const bool original
            = now == test::withoutLines(before, {u"'last_backup_at'"_s, u"INSERT INTO audit_logs"_s});
        const bool restored
            = now == test::withoutLines(restoredDump, {u"'last_backup_at'"_s, u"INSERT INTO audit_logs"_s});
        EXPECT_TRUE(original || restored) << now.toStdString();
        const QStringList after = entriesOf(defaultBackupFolder());
        if (c.reachesSafetyBackup) {
            ASSERT_EQ(after.size(), backups.size() + 1);
            const QString safety = after.last();
            EXPECT_NO_THROW(
                BackupService::inspectBackup(QDir(defaultBackupFolder()).filePath(safety), safety));
        } else {
            EXPECT_EQ(after, backups);
        }
    }
}

} // namespace
} // namespace zavod

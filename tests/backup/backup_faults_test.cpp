#include "backup/backup_exception.h"
#include "backup/backup_fixture.h"
#include "data/database_service.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Set in the copy of this program that runs inside a mount namespace of its own: the folder on
// which that copy's small file system is mounted.
constexpr char kMountVariable[] = "ZAVOD_BACKUP_TEST_MOUNT";
// The shell's exit code when the mount itself failed.
constexpr int kMountFailed = 97;

class BackupFaultsTest : public test::BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        writeShopFixture();
    }

    // Every way a backup can fail leaves the folder as it was, removes the staging copy and
    // never changes the live data: the writer only checkpoints and reads it.
    // Returns the failure's text.
    QString expectFailureLeavesEverything(
        const QString& folder, const QString& expected, bool prefixOnly = false)
    {
        const QStringList before = entriesOf(folder);
        const QString dump = QFileInfo::exists(databasePath()) ? liveDump() : QString();
        QString message;
        try {
            backup();
            ADD_FAILURE() << "the backup was made";
        } catch (const BackupException& e) {
            message = e.message();
        }
        if (prefixOnly) {
            EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
        } else {
            EXPECT_EQ(message, expected);
        }
        EXPECT_EQ(entriesOf(folder), before);
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
            EXPECT_FALSE(QFileInfo::exists(databasePath() + u".backup_tmp"_s + suffix))
                << suffix.toStdString();
        }
        if (!dump.isEmpty()) {
            EXPECT_EQ(liveDump(), dump);
        }
        EXPECT_FALSE(service().isBackupRunning());
        return message;
    }
};

QString backupFailedPrefix()
{
    const QString text = BackupException::backupFailed(u"@"_s).message();
    return text.left(text.indexOf(u'@'));
}

// Where a case that needs a small file system of its own runs.
struct MountedRun {
    std::optional<QString> folder; // inside the namespace: the mounted folder
    std::optional<QString> unavailable; // why no namespace could be made
};

// Outside the namespace: runs this one case again in a copy of the program inside a mount
// namespace of its own, with a tmpfs of `options` mounted on a fresh folder, and checks that the
// copy passed. Inside: gives the mounted folder for the case to use. File modes cannot stand in
// for this: the test machines run as root, which ignores them.
MountedRun inMountNamespace(const QString& options)
{
    if (qEnvironmentVariableIsSet(kMountVariable)) {
        return {qEnvironmentVariable(kMountVariable), std::nullopt};
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QString::fromUtf8(info->test_suite_name()) + u"."_s + QString::fromUtf8(info->name());
    QTemporaryDir mountPoint;
    EXPECT_TRUE(mountPoint.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The copy runs its one case, not a shard of the whole program.
    for (const QString& name : {u"GTEST_TOTAL_SHARDS"_s, u"GTEST_SHARD_INDEX"_s, u"GTEST_OUTPUT"_s}) {
        environment.remove(name);
    }
    environment.insert(QString::fromLatin1(kMountVariable), mountPoint.path());
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(u"unshare"_s,
        {u"--mount"_s, u"--propagation"_s, u"private"_s, u"sh"_s, u"-c"_s,
            u"mount -t tmpfs -o \"$2\" zavod-backup-test \"$1\" || exit "_s + QString::number(kMountFailed)
                + u"; exec \"$0\" --gtest_filter=\"$3\""_s,
            QCoreApplication::applicationFilePath(), mountPoint.path(), options, filter});
    if (!copy.waitForStarted(10'000)) {
        return {std::nullopt, u"the unshare tool is not installed"_s};
    }
    EXPECT_TRUE(copy.waitForFinished(300'000));
    const QString output = QString::fromLocal8Bit(copy.readAll());
    if (copy.exitCode() == kMountFailed || output.startsWith(u"unshare: "_s)) {
        return {std::nullopt,
            u"this machine allows no mount namespace of the test's own (unshare --mount, mount -t tmpfs need "
            u"CAP_SYS_ADMIN): "_s
                + output.trimmed()};
    }
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
    return {};
}

TEST_F(BackupFaultsTest, WithoutADatabaseFileThereIsNothingToBackUp)
{
    test::await(DatabaseService::instance().close());
    ASSERT_TRUE(QFile::remove(databasePath()));
    QFile::remove(databasePath() + u"-wal"_s);
    QFile::remove(databasePath() + u"-shm"_s);
    expectFailureLeavesEverything(homePath(), u"Database file not found \u2014 nothing to back up."_s);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

TEST_F(BackupFaultsTest, AFileWhereTheFolderShouldBeIsReportedWithItsPath)
{
    const QString blocker = homePath() + u"/backups"_s;
    writeFile(blocker, "in the way");
    setSetting(u"backup_dir"_s, blocker);
    test::await(service().loadSettings());
    expectFailureLeavesEverything(
        homePath(), u"Could not create backup directory "_s + blocker + u": "_s, true);
    EXPECT_EQ(readFile(blocker), "in the way");
}

TEST_F(BackupFaultsTest, AFolderInPlaceOfAPictureFailsWithTheFileSystemsWords)
{
    const QString picture = QDir(picturesFolder()).filePath(u"own.jpg"_s);
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(QDir().mkpath(picture));
    QDir().mkpath(defaultBackupFolder());
    const QString message = expectFailureLeavesEverything(
        defaultBackupFolder(), backupFailedPrefix() + picture + u": "_s, true);
    EXPECT_GT(message.size(), (backupFailedPrefix() + picture + u": "_s).size());
}

TEST_F(BackupFaultsTest, ACopyDamagedAfterItIsWrittenFailsItsInspectionAndIsRemoved)
{
    const QByteArray marker = sharedPicture().left(20);
    service().setCopyWrittenHookForTests([marker](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(marker);
        ASSERT_GE(at, 0);
        file.seek(at + 5);
        file.write("!");
    });
    QDir().mkpath(defaultBackupFolder());
    const QString message
        = expectFailureLeavesEverything(defaultBackupFolder(), backupFailedPrefix() + u"\""_s, true);
    EXPECT_TRUE(message.contains(u"(product_images/shared.jpg)"_s)) << message.toStdString();
    service().setCopyWrittenHookForTests({});
    EXPECT_EQ(backup().name.left(11), u"pos_backup_"_s);
}

TEST_F(BackupFaultsTest, AReadOnlyFolderFailsTheBackupAndLeavesEverythingAsItWas)
{
    const MountedRun run = inMountNamespace(u"ro,size=1m"_s);
    if (run.unavailable) {
        GTEST_SKIP() << run.unavailable->toStdString();
    }
    if (!run.folder) {
        return; // the copy in the namespace ran the case
    }
    const QString* folder = &*run.folder;
    setSetting(u"backup_dir"_s, *folder);
    test::await(service().loadSettings());
    const QString message = expectFailureLeavesEverything(*folder, backupFailedPrefix(), true);
    EXPECT_TRUE(message.endsWith(u": Read-only file system"_s)) << message.toStdString();
    EXPECT_TRUE(entriesOf(*folder).isEmpty());
}

TEST_F(BackupFaultsTest, AFullDiskFailsTheBackupAndLeavesEverythingAsItWas)
{
    const MountedRun run = inMountNamespace(u"size=64k"_s);
    if (run.unavailable) {
        GTEST_SKIP() << run.unavailable->toStdString();
    }
    if (!run.folder) {
        return; // the copy in the namespace ran the case
    }
    const QString* folder = &*run.folder;
    // Far more than the folder can hold.
    writeFile(QDir(picturesFolder()).filePath(u"own.jpg"_s), QByteArray(512 * 1024, 'p'));
    writeFile(*folder + u"/notes.txt"_s, "kept");
    setSetting(u"backup_dir"_s, *folder);
    test::await(service().loadSettings());
    const QString message = expectFailureLeavesEverything(*folder, backupFailedPrefix(), true);
    EXPECT_TRUE(message.endsWith(u": No space left on device"_s)) << message.toStdString();
    EXPECT_EQ(entriesOf(*folder), QStringList{u"notes.txt"_s});
}

} // namespace
} // namespace zavod

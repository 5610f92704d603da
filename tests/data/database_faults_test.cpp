// The database file under faults, on real files: a newer program's file, files and folders the
// program may not write, another program holding the file, damaged pages, a full disk, and two
// copies of the program creating the file at once. The start-up cases run the program's open in a
// process of its own (as another user when the suite runs as root, who may write anything).
#include "core/guard.h"
#include "core/service_registry.h"
#include "data/database_errors.h"
#include "data/database_service.h"
#include "data/integrity_check.h"
#include "data/schema.h"
#include "data/settings_repository.h"
#include "database_probe.h"
#include "support/recording_notification_sink.h"
#include "support/test_environment.h"
#include "users/audit_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What a run of the tool left behind: its exit code and what it wrote to standard error, where the
// tests look for the message meant for the owner.
struct ToolRun {
    int exitCode = -1;
    QString error;
};

// Gives the program first and its arguments after it. As root the tool goes through setpriv, which
// changes user and group, drops the extra groups and then becomes the tool, so the exit code is
// still the tool's own.
QStringList toolCommand(const QString& path)
{
    // The path of the tool is a macro set by the build and has to expand to a string literal for
    // QStringLiteral.
    const QString tool = QStringLiteral(ZAVOD_OPEN_DATABASE_TOOL);
    if (::geteuid() == 0) {
        // Root passes every permission check, so the owner of the shop's computer is played by
        // "nobody".
        return {u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, tool, path};
    }
    return {tool, path};
}

// Only starts the process and does not wait, so that two of them can run side by side. The caller
// must keep the QProcess alive until finishTool has returned.
void startTool(QProcess& process, const QString& path)
{
    QStringList command = toolCommand(path);
    const QString program = command.takeFirst();
    process.start(program, command);
}

ToolRun finishTool(QProcess& process)
{
    // Waits up to a minute. This is an EXPECT because an ASSERT returns without a value, which a
    // function with a result does not allow.
    EXPECT_TRUE(process.waitForFinished(60'000)) << "the open did not end";
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

ToolRun runTool(const QString& path)
{
    QProcess process;
    startTool(process, path);
    return finishTool(process);
}

// Fingerprint of the main database file, without its -wal and -shm companions. It opens and closes
// the file, which matters when this process holds a lock on it.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

bool setMode(const QString& path, QFile::Permissions permissions)
{
    return QFile::setPermissions(path, permissions);
}

// The bits are set for owner, group and others alike, because the tool may run as a user who is
// neither the owner nor in the group.
constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kReadWrite
    = kReadOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
// The execute bits keep the folder enterable. Without the write bits no file can be created in it,
// and SQLite needs to create its -wal and -shm files there.
constexpr QFile::Permissions kFolderReadOnly
    = kReadOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions kFolderOpen = kReadWrite | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// A shop folder anyone may enter, so that the other user can use it too.
class ShopFolder {
public:
    ShopFolder()
    {
        EXPECT_TRUE(m_dir.isValid());
        // QTemporaryDir makes its folder accessible to its owner alone, so the other user could
        // not even enter it.
        EXPECT_TRUE(setMode(m_dir.path(), kFolderOpen));
    }
    // The body of a destructor runs before the members are destroyed. If a test stops with the
    // folder still read-only, this makes it writable again so that m_dir can delete the files in
    // it.
    ~ShopFolder() { setMode(m_dir.path(), kFolderOpen); }
    QString folder() const { return m_dir.path(); }
    // Just a path: the file does not exist until the tool first opens it.
    QString path() const { return m_dir.filePath(u"pos.db"_s); }

private:
    QTemporaryDir m_dir;
};

// One fault of the file: what makes it, what mends it, and the words the owner is shown.
struct FileFault {
    const char* name;
    std::function<void(const ShopFolder&)> cause;
    std::function<void(const ShopFolder&)> mend; // none: there is nothing the owner can mend
    QString message;
    // The fault is a lock held in this process: reading the file here would drop it (closing any
    // descriptor of a file ends the process's POSIX locks on it), so it is read before the lock.
    bool heldHere = false;
};

void setVersion(const QString& path, int version)
{
    const auto db = test::openFile(path);
    test::setUserVersion(*db, version);
}

// Each fault gets a fresh folder and goes through the same steps: a first start creates the file,
// the fault is caused, a second start must fail with the right words and leave the file untouched,
// and after mending a third start must succeed.
TEST(DatabaseFaultsAtStartTest, EachFaultStopsTheStartWithItsReasonAndLeavesTheFileAsItWas)
{
    // Lives outside the fault list because one function opens this connection and another closes
    // it. The lock has to last while the tool runs in between.
    std::unique_ptr<SQLite::Database> holder;
    QByteArray sound;
    // The expected words are parts of the full message. The first one spells out the schema
    // versions 8 and 7, so it has to be changed together with kSchemaVersion. An ASSERT inside
    // these functions leaves only the function, not the test.
    const FileFault faults[] = {
        {"a newer program's file",
            [](const ShopFolder& shop) { setVersion(shop.path(), kSchemaVersion + 1); }, {},
            u"The database file was written by a newer version of ZAVOD POS (schema version 8); this program "
            u"reads schema version 7."_s},
        {"a read-only file", [](const ShopFolder& shop) { ASSERT_TRUE(setMode(shop.path(), kReadOnly)); },
            [](const ShopFolder& shop) { ASSERT_TRUE(setMode(shop.path(), kReadWrite)); },
            u"is read-only, so ZAVOD POS cannot save anything in it."_s},
        {"a read-only folder",
            [](const ShopFolder& shop) { ASSERT_TRUE(setMode(shop.folder(), kFolderReadOnly)); },
            [](const ShopFolder& shop) { ASSERT_TRUE(setMode(shop.folder(), kFolderOpen)); },
            u"is read-only, so ZAVOD POS cannot keep its data there."_s},
        {"another program holding the file",
            [&holder](const ShopFolder& shop) {
                holder
                    = std::make_unique<SQLite::Database>(shop.path().toStdString(), SQLite::OPEN_READWRITE);
                // In WAL mode BEGIN EXCLUSIVE alone still lets others read. Exclusive locking mode
                // keeps readers out too, and it has to be set before the transaction begins.
                holder->exec("PRAGMA locking_mode = EXCLUSIVE");
                holder->exec("BEGIN EXCLUSIVE");
                // A write makes the exclusive lock certain; it stays uncommitted.
                holder->exec("CREATE TABLE held (x)");
            },
            [&holder](const ShopFolder&) {
                // Drops the uncommitted table, so the file has its former content when the
                // connection closes and gives up its locks.
                holder->exec("ROLLBACK");
                holder.reset();
            },
            u"Another program is holding the database file."_s, true},
        {"a file that is not a database",
            [&sound](const ShopFolder& shop) {
                QFile file(shop.path());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // Keeps the whole sound file in memory as the backup that is put back later.
                sound = file.readAll();
                file.close();
                // Overwrites the file in place instead of deleting and recreating it. Its owner
                // and permissions stay, so the tool can still open it when it runs as another
                // user.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // Two pages' worth of the letter x, so the header that marks an SQLite file is
                // gone.
                file.write(QByteArray(8192, 'x'));
            },
            [&sound](const ShopFolder& shop) {
                // The backup is put back.
                QFile file(shop.path());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(sound);
            },
            u"The database file is damaged"_s},
    };
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        ShopFolder shop;
        // The tool creates the file itself, under the user that it runs as, so the later runs
        // start from a file of the present schema which belongs to that user.
        ASSERT_EQ(runTool(shop.path()).exitCode, 0) << "the first start";
        QByteArray before = fault.heldHere ? sha256(shop.path()) : QByteArray();
        fault.cause(shop);
        if (!fault.heldHere) {
            // Some faults change the file themselves, such as the raised version or the x bytes,
            // so its fingerprint is taken after the cause. Just the lock case takes it earlier.
            before = sha256(shop.path());
        }

        const ToolRun failed = runTool(shop.path());
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.error.contains(fault.message)) << failed.error.toStdString();
        // In the lock case this reading drops the lock, but the run that had to meet it has
        // already ended.
        EXPECT_EQ(sha256(shop.path()), before);
        // A refused start must not leave journal files behind. The lock case is left out because
        // the holder is still open and may have its own there.
        if (!fault.heldHere) {
            EXPECT_FALSE(QFile::exists(shop.path() + u"-wal"_s));
            EXPECT_FALSE(QFile::exists(shop.path() + u"-shm"_s));
        }
        // An empty function tests as false. The newer file has no mending, so the other branch
        // checks that its version was not lowered; a further fault without mending would need a
        // check of its own there.
        if (fault.mend) {
            fault.mend(shop);
            const ToolRun mended = runTool(shop.path());
            EXPECT_EQ(mended.exitCode, 0) << mended.error.toStdString();
        } else {
            EXPECT_EQ(test::userVersion(*test::openFile(shop.path())), kSchemaVersion + 1);
        }
    }
}

// Creating the file is a race: both processes find nothing at the path and begin to set it up. The
// timing differs from run to run, so it is repeated 40 times to give an overlap a good chance.
TEST(DatabaseFaultsAtStartTest, TwoProgramsCreatingTheFileAtOnceBothStart)
{
    constexpr int kRounds = 40;
    int bothStarted = 0;
    for (int round = 0; round < kRounds; ++round) {
        ShopFolder shop;
        QProcess first;
        QProcess second;
        // Both are started before either is waited for; waiting after the first would let it
        // finish alone.
        startTool(first, shop.path());
        startTool(second, shop.path());
        const ToolRun a = finishTool(first);
        const ToolRun b = finishTool(second);
        EXPECT_EQ(a.exitCode, 0) << "round " << round << ": " << a.error.toStdString();
        EXPECT_EQ(b.exitCode, 0) << "round " << round << ": " << b.error.toStdString();
        const auto db = test::openFile(shop.path());
        // One user must be there. A second copy that repeated the set-up would show as another row
        // or as a failed start.
        EXPECT_EQ(test::scalar(*db, u"SELECT COUNT(*) FROM users"_s).toInt(), 1) << "round " << round;
        bothStarted += a.exitCode == 0 && b.exitCode == 0 ? 1 : 0;
    }
    EXPECT_EQ(bothStarted, kRounds);
}

// --- faults that come while the program runs ---

class DatabaseFaultsTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The recording sink takes the place of the real notifications, so the tests can read what
        // the user would have been shown. It is registered after the base set-up.
        services().registerPermanent<NotificationSink>(sink);
    }

    DatabaseService& service() { return DatabaseService::instance(); }

    // The disk "fills up" at the file's present size: SQLite then meets exactly what a full disk
    // gives it, SQLITE_FULL.
    void fillDisk(bool full)
    {
        // SQLite does not set the limit below the pages already in use, so 1 freezes the file at
        // its present size, and the large number lets it grow again. The limit belongs to the
        // connection and is not stored, so it acts on later writes that go through the same one.
        test::await(service().run([full](Connection& c) {
            c.execute(full ? u"PRAGMA max_page_count = 1"_s : u"PRAGMA max_page_count = 1073741823"_s);
        }));
    }

    QCoro::Task<> writeBigRow()
    {
        // At 4096 bytes a page, 200,000 letters need about 49 new pages, so the row cannot fit
        // into free space left in the file. The key is fixed: once a row has been saved, a second
        // call would fail on the duplicate and not on the disk.
        co_await service().transaction([](Connection& c) {
            c.execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, 't')"_s,
                {u"bulk"_s, QString(200'000, u'x')});
        });
    }

    // Picks the notifications of one kind in the order they were shown, so an unrelated one of
    // another kind does not disturb a count.
    QList<Notification> shownOf(NotificationKind kind) const
    {
        QList<Notification> out;
        for (const Notification& n : sink->shown) {
            if (n.kind == kind) {
                out << n;
            }
        }
        return out;
    }

    std::shared_ptr<test::RecordingNotificationSink> sink
        = std::make_shared<test::RecordingNotificationSink>();
};

TEST_F(DatabaseFaultsTest, AFullDiskIsToldInPlainWordsAndTheWriteWorksOnceSpaceIsFreed)
{
    fillDisk(true);
    try {
        test::await(writeBigRow());
        FAIL() << "expected the write to fail";
    } catch (const DatabaseFaultException& e) {
        EXPECT_EQ(e.sqliteCode(), SQLITE_FULL);
        EXPECT_TRUE(e.message().startsWith(u"The disk is full, so the change was not saved."_s));
    }
    // Where the failure reaches a person.
    EXPECT_FALSE(test::await(guard(u"Shop"_s, writeBigRow(), u"Save failed"_s)));
    const QList<Notification> errors = shownOf(NotificationKind::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().title, u"Save failed"_s);
    EXPECT_EQ(*plainDatabaseFaultMessage(SQLITE_FULL), errors.first().message);

    fillDisk(false);
    // The same write succeeds on the same connection, without reopening. That also shows that
    // neither failed attempt left a row with the key bulk behind.
    EXPECT_TRUE(test::await(guard(u"Shop"_s, writeBigRow(), u"Save failed"_s)));
}

TEST_F(DatabaseFaultsTest, LostAuditEntriesWarnOnceAndNeverFailTheCaller)
{
    AuditService audit;
    // Audit rows need little room: the file is filled to its last byte first, with rows of
    // shrinking size until not even a small one fits.
    fillDisk(true);
    // When a row of 4000 letters no longer fits, a page may still have room for smaller ones. Each
    // size is therefore inserted until it fails, down to a single letter, so that even a short
    // audit entry finds no space.
    for (const int size : {4000, 1000, 200, 40, 1}) {
        try {
            // Ends only by the exception, and the disk-full code is checked there. The random ids
            // keep the rows from failing as duplicates instead.
            for (;;) {
                test::await(service().run([size](Connection& c) {
                    c.execute(u"INSERT INTO audit_logs (id, username, action, details, created_at) "
                              u"VALUES (lower(hex(randomblob(8))), 'filler', 'filler', ?, 't')"_s,
                        {QString(size, u'f')});
                }));
            }
        } catch (const DatabaseFaultException& e) {
            ASSERT_EQ(e.sqliteCode(), SQLITE_FULL);
        }
    }
    // All three entries are lost, yet none of the calls throws: a sign-in must not fail because
    // its audit entry could not be saved. Just the first loss gives a warning.
    for (int i = 0; i < 3; ++i) {
        test::await(audit.log({u"user.login"_s, u"Signed in"_s, u"user"_s, std::nullopt, u"admin"_s}));
    }
    fillDisk(false);
    const QList<Notification> warnings = shownOf(NotificationKind::warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first().title, u"Audit trail"_s);
    EXPECT_TRUE(warnings.first().message.contains(u"Free some disk space"_s));

    test::await(audit.log({u"user.login"_s, u"Signed in"_s, u"user"_s, std::nullopt, u"admin"_s}));
    // The filler rows have another action and are not counted. A count of 1 means that the new
    // entry was saved and the three lost ones were not written later.
    EXPECT_EQ(test::await(service().run([](Connection& c) {
        return test::scalar(c, u"SELECT COUNT(*) FROM audit_logs WHERE action = 'user.login'"_s).toInt();
    })),
        1);
    EXPECT_EQ(shownOf(NotificationKind::warning).size(), 1);
}

// What a write under files that changed at the path gives: none when it was saved.
std::optional<QString> refusalOf(QCoro::Task<> write)
{
    try {
        // The task is moved in because a coroutine task has a single owner. Exceptions of another
        // type pass through and fail the test.
        test::await(std::move(write));
        return std::nullopt;
    } catch (const DatabaseFaultException& e) {
        EXPECT_EQ(e.sqliteCode(), SQLITE_CANTOPEN);
        return e.message();
    }
}

// On Unix an open file lives on after its name is deleted or given to another file. Writes would
// then seem to succeed and be gone at the next start, which is why they have to be refused here.
TEST_F(DatabaseFaultsTest, FilesDeletedOrReplacedUnderTheProgramRefuseEveryWriteUntilItOpensAgain)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> cause;
    } cases[] = {
        {"the file deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"the journal deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path + u"-wal"_s)); }},
        {"the folder deleted",
            [](const QString& path) {
                ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).removeRecursively());
            }},
        {"the file replaced by a copy",
            [](const QString& path) {
                ASSERT_TRUE(QFile::copy(path, path + u".copy"_s));
                // Puts another file under the same name while the program keeps the old one open.
                // QFile::rename does not replace an existing file, so the system call is used.
                ASSERT_TRUE(::rename(QFile::encodeName(path + u".copy"_s).constData(),
                                QFile::encodeName(path).constData())
                    == 0);
            }},
    };
    SettingsRepository settings;
    const auto saveSetting
        = [&settings](const QString& value) { return settings.set(u"store_name"_s, value); };
    // A write that is no transaction of its own.
    const auto insertRow = [this] {
        // Inserts a fixed key with no upsert. It can be called in each case because it is refused
        // each time and never leaves a row.
        return service().run([](Connection& c) {
            c.execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES ('plain', 'x', 't')"_s);
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::await(service().reopen());
        // Saves a value for the later read and makes sure that the journal exists, which the case
        // that deletes it needs.
        test::await(saveSetting(u"Before"_s));
        ASSERT_TRUE(QFile::exists(service().databasePath() + u"-wal"_s));
        c.cause(service().databasePath());

        // Both ways of writing are tried, the repository's and a bare statement through run, since
        // each has to notice the change at the path.
        EXPECT_EQ(refusalOf(saveSetting(u"Lost"_s)), databaseFilesChangedMessage());
        EXPECT_EQ(refusalOf(insertRow()), databaseFilesChangedMessage());
        // Reads still come from the open file; writes stay refused.
        EXPECT_EQ(test::await(settings.get(u"store_name"_s)), u"Before"_s);
        EXPECT_EQ(refusalOf(saveSetting(u"Lost"_s)), databaseFilesChangedMessage());
        // Clears what earlier cases have shown, so exactly one error can be expected from the
        // guarded write.
        sink->shown.clear();
        EXPECT_FALSE(test::await(guard(u"Shop"_s, saveSetting(u"Lost"_s), u"Save failed"_s)));
        ASSERT_EQ(shownOf(NotificationKind::error).size(), 1);
        EXPECT_EQ(shownOf(NotificationKind::error).first().message, databaseFilesChangedMessage());

        // Started again on what is at the path now, the program saves again.
        test::await(service().reopen());
        EXPECT_EQ(refusalOf(saveSetting(u"After"_s)), std::nullopt);
        // What is at the path now may be a new, empty file, so the test expects only the value
        // just saved and not the earlier one.
        EXPECT_EQ(test::await(settings.get(u"store_name"_s)), u"After"_s);
    }
}

TEST_F(DatabaseFaultsTest, AFolderAtTheDatabasePathIsToldInPlainWords)
{
    test::await(service().close());
    const QString path = service().databasePath();
    // The results of removing are ignored, since closing may already have deleted the journal
    // files. The path itself must be free for the folder made next.
    for (const QString& file : {path, path + u"-wal"_s, path + u"-shm"_s}) {
        QFile::remove(file);
    }
    ASSERT_TRUE(QDir().mkpath(path));
    try {
        test::await(service().database());
        FAIL() << "expected the open to fail";
    } catch (const DatabaseFaultException& e) {
        EXPECT_EQ(e.message(), databasePathIsFolderMessage(path));
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
    }
    ASSERT_TRUE(QDir(path).removeRecursively());
    // The failed attempt must not stick: once the folder is gone, the same service opens a new
    // file without a restart.
    test::await(service().database());
}

// SQLITE_IOERR_WRITE is an extended code of SQLITE_IOERR and has words of its own about free
// space, so it has to be recognised before it is reduced to the general code.
TEST(SqliteFaultMessagesTest, EachFaultSaysWhatHappenedAndWhatToDo)
{
    const struct {
        int code;
        QString says;
    } cases[] = {
        {SQLITE_CORRUPT, u"restore the latest backup"_s},
        {SQLITE_NOTADB, u"restore the latest backup"_s},
        {SQLITE_FULL, u"Free some disk space"_s},
        {SQLITE_IOERR_WRITE, u"free space"_s},
        {SQLITE_IOERR, u"could not read or write"_s},
        {SQLITE_READONLY, u"Give ZAVOD POS write access"_s},
        {SQLITE_BUSY, u"Another program is holding the database file"_s},
        {SQLITE_LOCKED, u"Another program is holding the database file"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<QString> message = plainDatabaseFaultMessage(c.code);
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains(c.says)) << message->toStdString();
    }
    // These codes come from a statement and not from the state of the file or disk. They get no
    // message, so callers must check the optional before they use it.
    for (const int notAFault : {SQLITE_CONSTRAINT, SQLITE_ERROR, SQLITE_MISUSE}) {
        EXPECT_FALSE(plainDatabaseFaultMessage(notAFault));
    }
}

// --- damage inside the file ---

constexpr int kPageSize = 4096;

// A file of its own with one table large enough to spread over a few hundred pages.
QString buildFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"pos.db"_s);
    const auto db = test::openFile(path);
    // The page size can be chosen only before the first table is written. The offsets of the
    // damage cases are multiples of kPageSize and count on it.
    db->execute(u"PRAGMA page_size = 4096"_s);
    db->execute(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"_s);
    db->execute(u"CREATE INDEX idx_notes_body ON notes (body)"_s);
    // One transaction for all rows; otherwise each of the 5000 inserts would be committed to disk
    // separately.
    db->execute(u"BEGIN"_s);
    for (int i = 0; i < 5000; ++i) {
        // 5003 is prime, so the numbers are all different and come in scattered order: 0, 2916,
        // 829 and so on. The index is thus filled across its whole range and not only at its end.
        db->execute(u"INSERT INTO notes (body) VALUES (?)"_s,
            {QString::number(i * 7919 % 5003) + QString(150, u'n')});
    }
    db->execute(u"COMMIT"_s);
    return path;
}

void overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    // ReadWrite keeps the existing content, while WriteOnly alone would empty the file first.
    // Bytes outside the given range stay as they are.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    file.write(bytes);
}

TEST_F(DatabaseFaultsTest, TheQuickCheckFindsDamagedPagesAndWarnsOnce)
{
    // Offsets count from zero and SQLite's pages from one, so 60 pages in is page 61, at byte
    // 245,760. The cut leaves 80 pages although the file's header still records more. The sound
    // file guards against a check that always warns.
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
        bool damaged;
    } cases[] = {
        {"a sound file", [](const QString&) {}, false},
        {"a page of garbage",
            [](const QString& p) { overwrite(p, 60L * kPageSize, QByteArray(kPageSize, '\x5a')); }, true},
        {"a page of zeros",
            [](const QString& p) { overwrite(p, 120L * kPageSize, QByteArray(kPageSize, '\0')); }, true},
        {"a cut-off file", [](const QString& p) { ASSERT_TRUE(QFile::resize(p, 80L * kPageSize)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink->shown.clear();
        QTemporaryDir dir;
        const QString path = buildFile(dir);
        c.damage(path);
        // Taken after the damage and before the check, so the comparison at the end shows whether
        // the check itself wrote to the file.
        const QByteArray before = sha256(path);
        EXPECT_EQ(!quickCheckProblems(path).isEmpty(), c.damaged);
        test::await(warnWhenDatabaseDamaged(path));
        const QList<Notification> warnings = shownOf(NotificationKind::warning);
        ASSERT_EQ(warnings.size(), c.damaged ? 1 : 0);
        if (c.damaged) {
            EXPECT_EQ(warnings.first().title, u"Database damaged"_s);
            EXPECT_TRUE(warnings.first().message.contains(u"restore the latest backup"_s));
        }
        EXPECT_EQ(sha256(path), before) << "the check only reads";
    }
}

TEST_F(DatabaseFaultsTest, ReadingADamagedPageSaysTheFileIsDamaged)
{
    test::await(service().database());
    test::await(service().run([](Connection& c) {
        c.execute(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"_s);
        c.execute(u"BEGIN"_s);
        for (int i = 0; i < 3000; ++i) {
            c.execute(u"INSERT INTO notes (body) VALUES (?)"_s, {QString(300, u'n')});
        }
        c.execute(u"COMMIT"_s);
        // Moves the rows from the journal into the main file. Otherwise the pages could still be
        // read from the journal and the damage would go unseen.
        c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }));
    const QString path = service().databasePath();
    // Closing drops the pages held in memory, so the next read has to fetch them from the file.
    test::await(service().close());
    const qint64 pages = QFileInfo(path).size() / kPageSize;
    // The notes were written last, and 3000 rows of 300 letters take over 200 pages, so a page 20
    // from the end belongs to them. The start of the file stays whole, so it can still be opened
    // and the damage is met by the query.
    overwrite(path, (pages - 20) * kPageSize, QByteArray(kPageSize, '\x5a'));

    try {
        test::await(service().run([](Connection& c) {
            // Summing the lengths needs each row, so the damaged page cannot be skipped as it
            // could be with a query for a single note.
            return test::scalar(c, u"SELECT SUM(length(body)) FROM notes"_s).toLongLong();
        }));
        FAIL() << "expected the damage to be found";
    } catch (const DatabaseFaultException& e) {
        EXPECT_EQ(e.sqliteCode(), SQLITE_CORRUPT);
        EXPECT_TRUE(e.message().startsWith(u"The database file is damaged"_s));
    }
}

} // namespace
} // namespace zavod

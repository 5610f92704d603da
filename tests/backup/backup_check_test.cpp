/*
 * Makes one backup of a filled shop database, derives altered copies and unrelated files from it,
 * and checks what BackupService::inspectBackup answers for them. The first test walks a table in
 * which each case pairs a function that makes the file with one that gives the expected result or
 * refusal text. The second damages random bytes in a thousand copies and accepts either verdict,
 * as long as no other exception comes out. Both look for stray files beside the inspected one, and
 * the first also compares its bytes and a hash of the live database before and after. The good
 * backup is read into memory once per test, so a case changes only its own copy.
 */
#include "backup/backup_exception.h"
#include "backup/backup_fixture.h"
#include "data/database_service.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class BackupInspectionTest : public test::BackupTest {
protected:
    void SetUp() override
    {
        // The order matters: the shop rows must be in the live database before backup() copies it,
        // and the bytes are read from the path that backup() returned.
        BackupTest::SetUp();
        writeShopFixture();
        m_good = backup();
        m_goodBytes = readFile(m_good.path);
    }

    // A copy of the good backup, alone in a folder of its own, to be changed by a case.
    QString goodCopy(const QString& name)
    {
        // The name serves as folder and file name alike: "good.db" becomes cases/good.db/good.db
        // under the home path, so a listing of the folder shows only what belongs to that case.
        const QString path = caseFolder(name) + u"/"_s + name;
        writeFile(path, m_goodBytes);
        return path;
    }
    QString caseFolder(const QString& name) const { return homePath() + u"/cases/"_s + name; }

    // Hashes the main file and then the write-ahead log, because a recent change may so far be in
    // the log alone. A file that cannot be opened adds nothing, so a missing log and an empty one
    // give the same hash. The -shm file stays out, since mere readers may write to it.
    QByteArray liveFingerprint() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString& suffix : {u""_s, u"-wal"_s}) {
            QFile file(databasePath() + suffix);
            if (file.open(QIODevice::ReadOnly)) {
                hash.addData(file.readAll());
            }
        }
        return hash.result();
    }

    BackupFile m_good;
    QByteArray m_goodBytes;
};

QByteArray sqliteHeader()
{
    // The length of 16 takes in the literal's closing zero, which belongs to the header. Without
    // it the array would end after 15 characters, which is the length the short.db case cuts it
    // to.
    return QByteArray("SQLite format 3", 16);
}

// Runs SQL on a case's file as a person with the command-line tool would.
void edit(const QString& file, const QString& sql)
{
    test::BackupTest::sqlite(file, sql);
}

// The sha256 of one zero byte: the bytes of the rows that only a path makes wrong.
constexpr char16_t kZeroByteSha[] = u"6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d";

// Adds a row whose size and hash are right for its single zero byte, so that the path is left as
// the thing to object to.
void addEmbeddedRow(const QString& file, const QString& kind, const QString& path)
{
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db,
        "INSERT INTO backup_files (path, kind, source, size, sha256, bytes) VALUES (?, ?, "
        "'x', 1, ?, X'00')");
    insert.bind(1, path.toStdString());
    insert.bind(2, kind.toStdString());
    insert.bind(3, QString::fromUtf16(kZeroByteSha).toStdString());
    insert.exec();
    // Keeps the manifest's count in step with the added row, or the count could be refused before
    // the path is looked at. The sum is a number and is cast back to text: '4' becomes '5'.
    db.exec("UPDATE backup_manifest SET value = CAST(value + 1 AS TEXT) WHERE key = 'files'");
}

TEST_F(BackupInspectionTest, EveryFileIsJudgedWithoutChangingItOrTheLiveData)
{
    // What inspecting the case's file must give: its result, or the text of its refusal (a text
    // ending in "(" stands for "damaged" with whatever detail SQLite gives).
    using Outcome = std::variant<BackupInspection, QString>;
    struct Case {
        QString name;
        // Both functions get the case's name because it is the file's name and also appears in the
        // refusal texts.
        std::function<QString(const QString& name)> make; // returns the file's path
        std::function<Outcome(const QString& name)> expected;
    };
    const auto damagedWith = [](const QString& detail) {
        return [detail](const QString& name) -> Outcome {
            return BackupException::damaged(name, detail).message();
        };
    };
    // Builds the message with "@" as its detail and cuts it just after the opening bracket: "...
    // (@" becomes "... (". The loop below takes that ending as a sign to compare only the
    // beginning.
    const auto damagedSomehow = [](const QString& name) -> Outcome {
        const QString text = BackupException::damaged(name, u"@"_s).message();
        return text.left(text.indexOf(u"(@"_s) + 1);
    };
    const auto notBackup
        = [](const QString& name) -> Outcome { return BackupException::notBackup(name).message(); };
    const auto notPosData
        = [](const QString& name) -> Outcome { return BackupException::notPosData(name).message(); };
    const auto newer
        = [](const QString& name) -> Outcome { return BackupException::newerVersion(name).message(); };
    const auto newFile = [this](const QString& name, const QByteArray& bytes) {
        const QString path = caseFolder(name) + u"/"_s + name;
        writeFile(path, bytes);
        return path;
    };
    // The inner function runs long after this one has returned, so it holds its own copy of the
    // SQL rather than a reference.
    const auto editedCopy = [this](const QString& sql) {
        return [this, sql](const QString& name) {
            const QString path = goodCopy(name);
            edit(path, sql);
            return path;
        };
    };
    // A fixed seed gives the same garbage in each run, so a failure can be repeated.
    QRandomGenerator random(69);
    QByteArray garbage(4096, Qt::Uninitialized);
    // The range is counted in 32-bit words: 4096 / 4 = 1024 of them fill the array exactly,
    // leaving no uninitialized byte.
    random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);

    const Case cases[] = {
        {u"good.db"_s, [this](const QString& name) { return goodCopy(name); },
            [](const QString&) -> Outcome {
                return BackupInspection{2, 7, 4};
            }},
        {u"short.db"_s, [&](const QString& name) { return newFile(name, sqliteHeader().left(15)); },
            notBackup},
        {u"notes.db"_s, [&](const QString& name) { return newFile(name, "Shop notes: order more tea.\n"); },
            notBackup},
        {u"garbage.db"_s, [&](const QString& name) { return newFile(name, sqliteHeader() + garbage); },
            damagedSomehow},
        {u"truncated.db"_s, [&](const QString& name) { return newFile(name, m_goodBytes.chopped(100)); },
            damagedSomehow},
        {u"other-program.db"_s,
            [this](const QString& name) {
                // SQLite creates a missing file but not a missing folder. The version set below is
                // the 7 that a good copy reports, so the refusal has to come from the tables and
                // not from the version.
                QDir().mkpath(caseFolder(name));
                const QString path = caseFolder(name) + u"/"_s + name;
                edit(path, u"CREATE TABLE notes (text TEXT); PRAGMA user_version = 7;"_s);
                return path;
            },
            notPosData},
        {u"version0.db"_s, editedCopy(u"PRAGMA user_version = 0"_s), notPosData},
        {u"version8.db"_s, editedCopy(u"PRAGMA user_version = 8"_s), newer},
        {u"format3.db"_s,
            editedCopy(u"UPDATE backup_manifest SET value = '3' WHERE key = 'format_version'"_s), newer},
        {u"format-abc.db"_s,
            editedCopy(u"UPDATE backup_manifest SET value = 'abc' WHERE key = 'format_version'"_s),
            damagedWith(u"manifest"_s)},
        {u"no-files.db"_s, editedCopy(u"DELETE FROM backup_manifest WHERE key = 'files'"_s),
            damagedWith(u"files"_s)},
        {u"picture-changed.db"_s,
            [this](const QString& name) {
                const QString path = goodCopy(name);
                SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
                QByteArray bytes = sharedPicture();
                // Flipping one bit keeps the length equal to the recorded size, so only a check of
                // the content can notice the change.
                bytes[100] = static_cast<char>(bytes[100] ^ 0x01);
                SQLite::Statement update(
                    db, "UPDATE backup_files SET bytes = ? WHERE path = 'product_images/shared.jpg'");
                // The form with pointer and size binds a blob, so a zero byte inside the picture
                // does not end it early.
                update.bind(1, bytes.constData(), static_cast<int>(bytes.size()));
                update.exec();
                return path;
            },
            damagedWith(u"product_images/shared.jpg"_s)},
        // Users go first, but products come first in the manifest.
        {u"rows-removed.db"_s,
            editedCopy(
                u"DELETE FROM users; DELETE FROM products WHERE rowid IN (SELECT rowid FROM products LIMIT 2)"_s),
            damagedWith(u"products"_s)},
        {u"ghost-table.db"_s,
            editedCopy(u"INSERT INTO backup_manifest (key, value) VALUES ('rows.ghost', '0')"_s),
            damagedWith(u"ghost"_s)},
        {u"injected-name.db"_s, editedCopy(u"CREATE TABLE \"x\"\"; DROP TABLE users; --\" (a)"_s),
            notPosData},
        {u"quoted-name.db"_s, editedCopy(u"CREATE TABLE \"ok\"\"x\" (a)"_s), notPosData},
        {u"trigger.db"_s,
            editedCopy(u"CREATE TRIGGER wipe AFTER INSERT ON app_settings BEGIN DELETE FROM users; END"_s),
            notPosData},
        {u"virtual.db"_s, editedCopy(u"CREATE VIRTUAL TABLE notes USING fts5(text)"_s), notPosData},
        {u"climbing-picture.db"_s,
            [this](const QString& name) {
                const QString path = goodCopy(name);
                // Starts like a proper picture path, but its two steps up lead to a pos.db one
                // level above the folder that holds product_images.
                addEmbeddedRow(path, u"product_image"_s, u"product_images/../../pos.db"_s);
                return path;
            },
            damagedWith(u"product_images/../../pos.db"_s)},
        {u"backslash-picture.db"_s,
            [this](const QString& name) {
                const QString path = goodCopy(name);
                // The path holds a single backslash, which is an ordinary character in a Linux
                // file name and a folder separator on Windows.
                addEmbeddedRow(path, u"product_image"_s, u"product_images/a\\b.jpg"_s);
                return path;
            },
            damagedWith(u"product_images/a\\b.jpg"_s)},
        {u"climbing-logo.db"_s,
            [this](const QString& name) {
                const QString path = goodCopy(name);
                // Begins with the name of a logo file, so a check that compared only the beginning
                // of the path would let it through.
                addEmbeddedRow(path, u"store_logo"_s, u"branding/store_logo.png/../x"_s);
                return path;
            },
            damagedWith(u"branding/store_logo.png/../x"_s)},
        {u"format1.db"_s,
            [this](const QString& name) {
                // Moves what is still in the write-ahead log into the main file and empties the
                // log. Without it the copy below, which takes the main file alone, could lack the
                // latest rows.
                test::await(DatabaseService::instance().run(
                    [](Connection& c) { c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); }));
                const QString path = caseFolder(name) + u"/"_s + name;
                writeFile(path, readFile(databasePath()));
                return path;
            },
            [](const QString&) -> Outcome {
                // A plain copy of the live database file is accepted too, with 1 and 0 where the
                // good backup gives 2 and 4.
                return BackupInspection{1, 7, 0};
            }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = c.make(c.name);
        // The three snapshots come after make() because making a case may itself touch the live
        // files: format1.db empties the live log.
        const QByteArray before = readFile(path);
        const QStringList beside = entriesOf(QFileInfo(path).absolutePath());
        const QByteArray live = liveFingerprint();
        Outcome outcome;
        try {
            outcome = BackupService::inspectBackup(path, c.name);
        } catch (const BackupException& e) {
            outcome = e.message();
        }
        const Outcome expected = c.expected(c.name);
        if (const QString* text = std::get_if<QString>(&expected); text && text->endsWith(u'(')) {
            // The kind is asserted before std::get, which would throw on the wrong one. A failed
            // assertion ends the whole test, so the cases after it do not run.
            ASSERT_TRUE(std::holds_alternative<QString>(outcome));
            EXPECT_TRUE(std::get<QString>(outcome).startsWith(*text))
                << std::get<QString>(outcome).toStdString();
        } else if (std::holds_alternative<QString>(expected)) {
            ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << "accepted";
            EXPECT_EQ(std::get<QString>(outcome), std::get<QString>(expected));
        } else {
            ASSERT_TRUE(std::holds_alternative<BackupInspection>(outcome))
                << std::get<QString>(outcome).toStdString();
            EXPECT_EQ(std::get<BackupInspection>(outcome), std::get<BackupInspection>(expected));
        }
        EXPECT_EQ(readFile(path), before);
        // Catches a journal, log or temporary file left beside the inspected one.
        EXPECT_EQ(entriesOf(QFileInfo(path).absolutePath()), beside);
        EXPECT_EQ(liveFingerprint(), live);
    }
    // The file made to inject SQL still has the table it named.
    EXPECT_EQ(sqlite(caseFolder(u"injected-name.db"_s) + u"/injected-name.db"_s,
                  u"SELECT COUNT(*) > 0 FROM users"_s),
        u"1"_s);
}

TEST_F(BackupInspectionTest, AThousandDamagedCopiesEachGiveAVerdictAndNothingElse)
{
    constexpr int kCopies = 1000;
    // With the seed fixed, the copy number in a failure message leads to the same damage in the
    // next run.
    QRandomGenerator random(20260314);
    const QString path = caseFolder(u"flipped"_s) + u"/flipped.db"_s;
    int accepted = 0;
    int refused = 0;
    for (int i = 0; i < kCopies; ++i) {
        QByteArray bytes = m_goodBytes;
        // bounded(8) gives 0 to 7, so a copy gets one to eight changes.
        const int flips = 1 + static_cast<int>(random.bounded(8));
        for (int f = 0; f < flips; ++f) {
            const qsizetype at = random.bounded(static_cast<quint32>(bytes.size()));
            // The mask lies between 1 and 255 and is never 0, so each step really changes its
            // byte. Two steps may still hit the same byte and cancel out, one reason why an
            // accepted copy is no failure.
            bytes[at] = static_cast<char>(bytes[at] ^ (1 + random.bounded(255)));
        }
        writeFile(path, bytes);
        try {
            BackupService::inspectBackup(path, u"flipped.db"_s);
            ++accepted;
        } catch (const BackupException&) {
            ++refused;
        } catch (const std::exception& e) {
            // Records the failure without leaving the loop. Such a copy raises neither counter, so
            // the sum checked at the end falls short as well.
            ADD_FAILURE() << "copy " << i << " threw " << e.what();
        }
        ASSERT_EQ(entriesOf(caseFolder(u"flipped"_s)), QStringList{u"flipped.db"_s}) << "copy " << i;
    }
    EXPECT_EQ(accepted + refused, kCopies);
    // Most flips land in pages that hold data, and are found.
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace zavod

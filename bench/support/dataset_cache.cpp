#include "dataset_cache.h"

#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "data/seed.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// The schema's own text, so that a file made before any change of a table or an index is never
// taken for one of the current schema, whether or not the change bumped its version.
QString schemaDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(kSchemaVersion));
    for (const QList<SchemaObject>* objects : {&schemaTables(), &schemaIndexes()}) {
        for (const SchemaObject& object : *objects) {
            hash.addData(object.sql.toUtf8());
        }
    }
    hash.addData(schemaView().sql.toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(12));
}

// Fills the new file at `partial` and keeps what `fill` returned in it.
void generateInto(const QString& partial, const std::function<QJsonObject(Connection&)>& fill)
{
    Connection c(partial);
    // A file that is thrown away when the run breaks off needs neither a journal nor syncing.
    c.execute(u"PRAGMA journal_mode = OFF"_s);
    c.execute(u"PRAGMA synchronous = OFF"_s);
    const QJsonObject facts = fill(c);
    c.execute(u"CREATE TABLE bench_facts (name TEXT PRIMARY KEY, value TEXT NOT NULL)"_s);
    c.execute(u"INSERT INTO bench_facts (name, value) VALUES ('facts', ?)"_s,
        {QString::fromUtf8(QJsonDocument(facts).toJson(QJsonDocument::Compact))});
    // The copies are opened as ordinary files, with a journal.
    c.execute(u"PRAGMA journal_mode = DELETE"_s);
}

// Half-made files of runs that broke off (their program is gone), each as large as the dataset.
void removeAbandoned(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + u".part-"_s;
    for (const QFileInfo& part : target.dir().entryInfoList({prefix + u'*'}, QDir::Files)) {
        bool isNumber = false;
        const qint64 pid = part.fileName().mid(prefix.size()).toLongLong(&isNumber);
        if (isNumber && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            QFile::remove(part.filePath());
        }
    }
}

} // namespace

QString cachedDataset(const QString& key, const std::function<QJsonObject(Connection&)>& fill)
{
    const QDir folder(QStringLiteral(ZAVOD_BENCH_DATASET_DIR));
    if (!folder.mkpath(u"."_s)) {
        throw std::runtime_error("cannot make the dataset folder " + folder.path().toStdString());
    }
    const QString path = folder.filePath(key + u"-schema-"_s + schemaDigest() + u".db"_s);
    removeAbandoned(path);
    if (QFile::exists(path)) {
        std::printf("dataset: reusing %s\n", qPrintable(path));
        return path;
    }
    const QString partial = path + u".part-"_s + QString::number(QCoreApplication::applicationPid());
    QFile::remove(partial);
    // The generation runs in a child process with allocator settings of its own. Many of its inserts
    // open and close a temporary b-tree of SQLite's, and with the allocator's defaults each close
    // hands that memory back to the system and the next insert asks for it again: the café then
    // takes ten minutes instead of half of one. The measures keep the defaults, as the program runs.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start the generation of " + path.toStdString());
    }
    if (child == 0) {
        // A program stopped while it generates takes its generation with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int status = 0;
        try {
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            mallopt(M_TOP_PAD, 64 << 20);
            generateInto(partial, fill);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "generating %s failed: %s\n", qPrintable(path), e.what());
            status = 1;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile::remove(partial);
        throw std::runtime_error("the generation of " + path.toStdString() + " failed");
    }
    // Another program may have finished the same file meanwhile; its copy is as good.
    if (!QFile::rename(partial, path) && !QFile::exists(path)) {
        QFile::remove(partial);
        throw std::runtime_error("cannot keep the generated database at " + path.toStdString());
    }
    QFile::remove(partial);
    return path;
}

QJsonObject datasetFacts(const QString& path)
{
    Connection c(path);
    const ValueRows rows = c.rawQuery(u"SELECT value FROM bench_facts WHERE name = 'facts'"_s);
    if (rows.size() != 1) {
        throw std::runtime_error("the dataset " + path.toStdString() + " keeps no facts");
    }
    return QJsonDocument::fromJson(rows.first().value(u"value"_s).toString().toUtf8()).object();
}

void copyDataset(const QString& cached, const QString& path)
{
    QFile::remove(path);
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        QFile::remove(path + suffix);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QFile::copy(cached, path)) {
        throw std::runtime_error("cannot copy the dataset to " + path.toStdString());
    }
}

void useAsServiceDatabase(const QString& cached)
{
    const QString path = DatabaseService::instance().databasePath();
    if (path.isEmpty()) {
        throw std::runtime_error("no application data folder for the database");
    }
    copyDataset(cached, path);
}

void startAsFirstRun(Connection& c)
{
    c.execute(u"BEGIN"_s);
    createSchema(c);
    seedFirstRun(c, initialOwnerPassword());
    c.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    c.execute(u"COMMIT"_s);
}

} // namespace zavod::bench

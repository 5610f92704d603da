#include "support/template_database.h"

#include "core/clock.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Creates the file at `path` as the program's first run does, through a service of its own so
// that the shared one and its open count are left alone.
void buildFirstRunFile(const QString& path)
{
    DatabaseService service;
    service.setDatabasePathForTests(path);
    await(service.database());
    await(service.close());
}

// Under CTest every test case is a process of its own, so what a program makes once (the template,
// the test password's hash) is kept beside it for the next ones, named by the program's size and
// time: a rebuilt program, whose schema or seed may differ, makes its own and removes the older ones.
struct ProgramCache {
    QDir folder;
    QString prefix; // every file of this program
    QString stem; // the files of this build of it
};

ProgramCache programCache()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString prefix = program.fileName() + u'-';
    return {QDir(program.absolutePath() + u"/first-run-db"_s), prefix,
        prefix + QString::number(program.size()) + u'-'
            + QString::number(program.lastModified().toMSecsSinceEpoch())};
}

QString buildTemplate()
{
    const ProgramCache cache = programCache();
    QDir folder = cache.folder;
    const QString& prefix = cache.prefix;
    const QString name = cache.stem + u".db"_s;
    if (folder.exists(name)) {
        return folder.filePath(name);
    }
    if (QDir().mkpath(folder.path())) {
        QTemporaryDir building(folder.filePath(u"building-XXXXXX"_s));
        if (building.isValid()) {
            const QString built = building.filePath(u"pos.db"_s);
            buildFirstRunFile(built);
            // rename(2) replaces atomically: a process that finds the name finds the whole file.
            if (std::rename(QFile::encodeName(built).constData(),
                    QFile::encodeName(folder.filePath(name)).constData())
                == 0) {
                for (const QString& old : folder.entryList({prefix + u'*'}, QDir::Files)) {
                    if (!old.startsWith(cache.stem + u'.')) {
                        folder.remove(old);
                    }
                }
                return folder.filePath(name);
            }
        }
    }
    // A build folder we may not write to: one template for this process only.
    static QTemporaryDir own(QDir::tempPath() + u"/zavod-template-XXXXXX"_s);
    if (!own.isValid()) {
        throw std::runtime_error("Cannot create a folder for the template database");
    }
    const QString path = own.filePath(u"pos.db"_s);
    buildFirstRunFile(path);
    return path;
}

const QString& templatePath()
{
    static const QString path = buildTemplate();
    return path;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString g_firstRunOwnerHash;

std::string quoted(const QString& identifier)
{
    QString text = identifier;
    return (u'"' + text.replace(u'"', u"\"\""_s) + u'"').toStdString();
}

// Every first-run row gets a new id and the current time in each of its times, so that copies
// differ from one another exactly as two first runs would.
void restamp(SQLite::Database& db)
{
    const std::string now = nowIso().toStdString();
    SQLite::Statement tables(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    QStringList names;
    while (tables.executeStep()) {
        names.append(QString::fromStdString(tables.getColumn(0).getString()));
    }
    for (const QString& table : std::as_const(names)) {
        bool hasId = false;
        QStringList times;
        SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?)");
        columns.bind(1, table.toStdString());
        while (columns.executeStep()) {
            const QString column = QString::fromStdString(columns.getColumn(0).getString());
            hasId = hasId || column == u"id"_s;
            if (column.endsWith(u"_at"_s)) {
                times.append(column);
            }
        }
        for (const QString& column : std::as_const(times)) {
            SQLite::Statement stamp(db,
                "UPDATE " + quoted(table) + " SET " + quoted(column) + " = ? WHERE " + quoted(column)
                    + " IS NOT NULL");
            stamp.bind(1, now);
            stamp.exec();
        }
        if (hasId) {
            SQLite::Statement rows(db, "SELECT rowid FROM " + quoted(table));
            QList<qint64> rowids;
            while (rows.executeStep()) {
                rowids.append(rows.getColumn(0).getInt64());
            }
            for (const qint64 rowid : std::as_const(rowids)) {
                SQLite::Statement renew(db, "UPDATE " + quoted(table) + " SET id = ? WHERE rowid = ?");
                renew.bind(1, newId().toStdString());
                renew.bind(2, static_cast<int64_t>(rowid));
                renew.exec();
            }
        }
    }
}

} // namespace

void writeFirstRunDatabase(const QString& path)
{
    const QString source = templatePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw std::runtime_error("Cannot create the folder of " + path.toStdString());
    }
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
        throw std::runtime_error("Cannot copy the template database to " + path.toStdString());
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // A copy in a throw-away folder: nothing to gain from waiting for the disk. With foreign keys
    // on, a first-run row that ever refers to another makes its new id fail loudly here.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA foreign_keys = ON");
    SQLite::Transaction transaction(db);
    restamp(db);
    transaction.commit();
    SQLite::Statement owner(db, "SELECT password_hash FROM users WHERE username = ?");
    owner.bind(1, initialOwnerUsername().toStdString());
    g_firstRunOwnerHash
        = owner.executeStep() ? QString::fromStdString(owner.getColumn(0).getString()) : QString();
}

QString firstRunOwnerPasswordHash()
{
    return g_firstRunOwnerHash;
}

QString keptBesideProgram(const QString& key, const std::function<QString()>& make)
{
    templatePath();
    const ProgramCache cache = programCache();
    const QString path = cache.folder.filePath(cache.stem + u'.' + key);
    const QString kept = readText(path);
    if (!kept.isEmpty()) {
        return kept;
    }
    const QString text = make();
    // Written under another name first, so that a reader finds either nothing or the whole text.
    QTemporaryDir writing(cache.folder.filePath(u"writing-XXXXXX"_s));
    QFile file(writing.filePath(key));
    const QByteArray bytes = text.toUtf8();
    if (writing.isValid() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
        file.close();
        std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
    }
    return text;
}

} // namespace zavod::test

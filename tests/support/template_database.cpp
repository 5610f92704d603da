#include "support/template_database.h"

#include "core/clock.h"
#include "data/database_service.h"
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

// Under CTest every test case is a process of its own, so the template is kept beside the test
// program for the next ones, named by the program's size and time: a rebuilt program, whose
// schema or seed may differ, makes its own and removes the older ones.
QString buildTemplate()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QDir folder(program.absolutePath() + u"/first-run-db"_s);
    const QString prefix = program.fileName() + u'-';
    const QString name = prefix + QString::number(program.size()) + u'-'
        + QString::number(program.lastModified().toMSecsSinceEpoch()) + u".db"_s;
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
                    if (old != name) {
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
}

} // namespace zavod::test

#include "support/template_database.h"

#include "core/clock.h"
#include "data/database_service.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <stdexcept>
#include <string>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

QString buildTemplate()
{
    static QTemporaryDir folder(QDir::tempPath() + u"/zavod-template-XXXXXX"_s);
    if (!folder.isValid()) {
        throw std::runtime_error("Cannot create a folder for the template database");
    }
    const QString path = folder.filePath(u"pos.db"_s);
    // A service of its own, so that the shared one and its open count are left alone.
    DatabaseService service;
    service.setDatabasePathForTests(path);
    await(service.database());
    await(service.close());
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
    // A copy in a throw-away folder: nothing to gain from waiting for the disk.
    db.exec("PRAGMA synchronous = OFF");
    SQLite::Transaction transaction(db);
    restamp(db);
    transaction.commit();
}

} // namespace zavod::test

/*
 * Turns SQLite result codes into plain messages and SQLite exceptions into the program's own type.
 * A catch block calls rethrowAsDatabaseFault, which asks plainDatabaseFaultMessage for a text and
 * throws a DatabaseFaultException if there is one. The remaining two functions only build texts,
 * which their callers throw themselves.
 */
#include "data/database_errors.h"

#include <QDir>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

// Keeps the low byte alone, so an extended code such as 778 is stored as 10, SQLITE_IOERR.
DatabaseFaultException::DatabaseFaultException(QString message, int sqliteCode)
    : AppException(std::move(message))
    , m_sqliteCode(sqliteCode & 0xff)
{
}

std::optional<QString> plainDatabaseFaultMessage(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"The database file is damaged, so ZAVOD POS cannot use it safely. Close ZAVOD POS and "
               u"restore the latest backup."_s;
    case SQLITE_FULL:
        return u"The disk is full, so the change was not saved. Free some disk space, then try again."_s;
    case SQLITE_IOERR:
        return u"The disk could not read or write the database file, so the change was not saved. Make "
               u"sure the disk has free space and is working, then try again."_s;
    case SQLITE_READONLY:
        return u"The database file is read-only, so nothing can be saved. Give ZAVOD POS write access to "
               u"the file and its folder, then start it again."_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"Another program is holding the database file. Close that program (or wait for it to "
               u"finish), then try again."_s;
    // An empty result makes rethrowAsDatabaseFault pass the error on, for example
    // SQLITE_CONSTRAINT.
    default:
        return std::nullopt;
    }
}

QString databaseFilesChangedMessage()
{
    return u"The database file was deleted or replaced while ZAVOD POS was running, so the change was not "
           u"saved. Close ZAVOD POS and start it again; if the file is gone, restore the latest backup."_s;
}

QString databasePathIsFolderMessage(const QString& path)
{
    return u"A folder named "_s + QDir::toNativeSeparators(path)
        + u" stands where the database file belongs, so ZAVOD POS cannot open it. Move or rename that "
          u"folder, then start ZAVOD POS again."_s;
}

void rethrowAsDatabaseFault()
{
    try {
        // Raises the exception being handled again so that the catch below can sort it by type;
        // with none active, this ends the program through std::terminate. A DatabaseFaultException
        // thrown earlier does not match and leaves as it is.
        throw;
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode();
        if (std::optional<QString> message = plainDatabaseFaultMessage(code)) {
            throw DatabaseFaultException(*message, code);
        }
        // A bare throw keeps the original exception object, where "throw e" would copy it and
        // could slice a derived type.
        throw;
    }
}

} // namespace zavod

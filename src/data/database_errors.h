#pragma once

#include "core/errors.h"

#include <QString>

#include <optional>

namespace zavod {

// A fault of the database file itself (damaged, disk full, disk error, read-only, held by another
// program), told in words a shop owner can act on. SQLite's own code is kept for the log and tests.
class DatabaseFaultException : public AppException {
public:
    DatabaseFaultException(QString message, int sqliteCode);

    // SQLite's primary result code (SQLITE_CORRUPT, SQLITE_FULL, …).
    int sqliteCode() const noexcept { return m_sqliteCode; }

private:
    int m_sqliteCode;
};

// What happened and what to do, for SQLite's corrupt, full, I/O, read-only and busy results (any
// extended code of them); nothing for the other results, which are the program's own faults.
std::optional<QString> plainDatabaseFaultMessage(int sqliteCode);

// The files at the database path are no longer the ones the program opened (the file or its
// write-ahead journal deleted, moved or replaced while it ran): nothing more can be saved safely.
QString databaseFilesChangedMessage();

// A folder stands where the database file belongs.
QString databasePathIsFolderMessage(const QString& path);

// Inside a catch block: rethrows a SQLite::Exception with one of those results as a
// DatabaseFaultException, anything else unchanged.
[[noreturn]] void rethrowAsDatabaseFault();

} // namespace zavod

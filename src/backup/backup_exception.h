#pragma once

#include "core/errors.h"

#include <QString>

#include <exception>

namespace zavod {

// A backup, a listing, a deletion or an inspection that failed, in words for the user: a
// translated failure text (looked up when the failure is raised, so that the words are in the
// language the user had then) or a fixed English one. Any thread may raise one.
class BackupException : public AppException {
public:
    using AppException::AppException;

    // "The backup could not be created: <detail>"
    static BackupException backupFailed(const QString& detail);
    // "<name>" is not a backup file of this program.
    static BackupException notBackup(const QString& name);
    // "<name>" is an SQLite file that cannot be opened, fails its check or does not match its
    // manifest; `detail` says where.
    static BackupException damaged(const QString& name, const QString& detail);
    // "<name>" is a database, but not one of this program.
    static BackupException notPosData(const QString& name);
    // "<name>" was written by a newer program.
    static BackupException newerVersion(const QString& name);
    static BackupException restoreInProgress();
    // "The restore could not be completed: <detail>"
    static BackupException restoreFailed(const QString& detail);
    // The backup file "<name>" is gone.
    static BackupException fileMissing(const QString& name);
};

// An error text fit to be shown inside a sentence: up to its first line break, and at most 160
// characters followed by "…" when longer.
QString backupErrorDetail(const QString& text);
QString backupErrorDetail(const std::exception& error);

} // namespace zavod

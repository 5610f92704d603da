#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zavod {

// SQLite's "PRAGMA quick_check" of the file at `path` on a read-only connection of its own, so it
// neither waits for nor holds up the program's connection. Returns the problems it reports, none
// for a sound file; a file too damaged to be checked gives SQLite's error as its one problem.
// Blocks for as long as the check reads the file: for a worker thread only.
QStringList quickCheckProblems(const QString& path);

// Runs `quickCheckProblems` on a worker thread and, when the file has problems, logs them and
// shows one warning saying what to do. Never throws.
QCoro::Task<> warnWhenDatabaseDamaged(QString path);

} // namespace zavod

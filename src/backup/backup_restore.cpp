/*
 * Replaces the live database and its pictures and logos with those of a backup, and puts the old
 * ones back if the restored database does not open. The chosen file is copied to a staging path,
 * inspected, and its embedded files are unpacked beside their destinations; up to then the live
 * files stay as they are. With database requests suspended, the database is closed, the files are
 * swapped and it is reopened, while a shared undo record tells how far the swap came. After that
 * the logo settings are pointed at the restored files and the service reloads its settings. File
 * work runs on workers, and the service's own state is touched between awaits.
 */
#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "users/audit_service.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Hex digits of the digest that go into a restored logo's file name.
constexpr int kDigestPrefix = 12;
constexpr int kHashChunkBytes = 64 * 1024;

QString textOf(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

// The SHA-256 of the regular file at `path`, or none when there is none or it cannot be read.
std::optional<QString> sha256Of(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link needs its own test. A link thus has no digest, does not
    // count as an unchanged file, and is replaced in the swap.
    if (!info.isFile() || info.isSymLink()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunkBytes);
        // A digest of the part read so far would look like a real one, so a read error gives none.
        if (file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        // An empty read without an error ends the loop too, should atEnd() not turn true.
        if (chunk.isEmpty()) {
            break;
        }
        hash.addData(chunk);
    }
    // Lower-case hex, because the digest is compared as text with the one stored in the backup.
    return QString::fromLatin1(hash.result().toHex());
}

// The extension a restored logo keeps: that of the last component of its path in the backup,
// lower-cased, when it is a dot and 1 to 10 letters or digits; else none. The kind, never the
// path, makes the rest of the name.
QString restoredLogoExtension(const QString& backupPath)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"\\.[a-z0-9]{1,10}"_s));
    const QString last = backupPath.mid(backupPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? last.mid(dot).toLower() : QString();
    return pattern.match(extension).hasMatch() ? extension : QString();
}

// One row of backup_files without its content. The bytes are fetched row by row later, so that a
// backup with many pictures is not held in memory as a whole.
struct EmbeddedRow {
    QString path;
    QString kind;
    QString sha256;
};

// Opens the inspected staging copy to write: still a file from outside, so its schema runs no
// function it names and loads nothing.
SQLite::Database openStaging(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    sqlite3* handle = db.getHandle();
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): sqlite3_db_config is variadic
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): sqlite3_db_config is variadic
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): sqlite3_db_config is variadic
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    return db;
}

// What the swap did, so that a failure before the restored database is open can undo it in
// reverse order.
struct SwapUndo {
    // Set after the replacement has returned; undoSwap then expects the former database at
    // paths.previous.
    bool databaseReplaced = false;
    // Companion files of the live database moved aside: (aside, original).
    QList<std::pair<QString, QString>> companions;
    // Extracted files put in place: the file, and where the one it replaced went (or none).
    struct Placed {
        StagedFile file;
        std::optional<QString> aside;
        // False with `aside` set means that the old file was moved away but the new one did not
        // arrive; undoSwap then just brings the old one back.
        bool inPlace = false;
    };
    QList<Placed> placed;
};

// Worker: moves the companions of the closed live database aside, puts the staging copy in its
// place and the extracted files in theirs, recording each step in `undo` as it succeeds.
void swapIn(FileSystem& files, const RestorePaths& paths, const QList<StagedFile>& staged, SwapUndo& undo)
{
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        const QString companion = paths.database + suffix;
        if (QFileInfo::exists(companion)) {
            // An old journal beside the restored file would be read into it.
            files.move(companion, paths.previous + suffix);
            undo.companions.append({paths.previous + suffix, companion});
        }
    }
    files.replaceWithBackup(paths.database, paths.staging, paths.previous);
    undo.databaseReplaced = true;
    for (const StagedFile& file : staged) {
        std::optional<QString> aside;
        const QFileInfo target(file.target);
        if (target.exists() || target.isSymLink()) {
            // The slash keeps a sibling folder whose name merely begins like the pictures folder
            // from counting as it. Pictures and logos have separate aside folders, so equal file
            // names do not collide.
            const bool picture = file.target.startsWith(paths.pictures + u'/');
            const QString folder = picture ? paths.picturesAside : paths.brandingAside;
            aside = QDir(folder).filePath(target.fileName());
            files.move(file.target, *aside);
        }
        // Recorded between the two moves: if the second one throws, the undo record already knows
        // where the old file went.
        undo.placed.append({file, aside, false});
        files.move(file.staged, file.target);
        undo.placed.last().inPlace = true;
    }
}

// Worker: puts back what `swapIn` did. Every step is tried; the first failure is returned.
QString undoSwap(FileSystem& files, const RestorePaths& paths, const SwapUndo& undo)
{
    QString firstError;
    // Catches per step, so that one file that cannot be moved does not keep the others from being
    // put back. An empty result means that every step worked.
    const auto attempt = [&firstError](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (firstError.isEmpty()) {
                firstError = QString::fromUtf8(e.what());
            }
        }
    };
    for (auto it = undo.placed.crbegin(); it != undo.placed.crend(); ++it) {
        // The restored file goes back to staging first, which frees the target for the file that
        // was there before.
        if (it->inPlace) {
            attempt([&] { files.move(it->file.target, it->file.staged); });
        }
        if (it->aside) {
            attempt([&] { files.move(*it->aside, it->file.target); });
        }
    }
    if (undo.databaseReplaced) {
        attempt([&] { files.rename(paths.previous, paths.database); });
    }
    // After the database, not before: the old journals belong to the old file and would be read
    // into the restored one if that were still in place.
    for (const auto& [aside, original] : undo.companions) {
        attempt([&, aside = aside, original = original] { files.move(aside, original); });
    }
    return firstError;
}

} // namespace

RestorePaths RestorePaths::forDatabase(const QString& databasePath, const QString& picturesFolder)
{
    RestorePaths paths;
    paths.database = databasePath;
    paths.staging = databasePath + u".restore_tmp"_s;
    paths.previous = databasePath + u".restore_prev"_s;
    // Drops a trailing slash, without which the suffixes below would name something inside the
    // folder instead of beside it, and turns separators into "/", which swapIn relies on when it
    // compares targets.
    paths.pictures = QDir::cleanPath(picturesFolder);
    const QString appData = knownFolder(KnownFolder::applicationData);
    paths.branding = appData.isEmpty() ? QString() : QDir(appData).filePath(u"branding"_s);
    // Without a folder the staging and aside paths stay empty, and extractFiles skips the files of
    // that kind.
    if (!paths.pictures.isEmpty()) {
        paths.picturesStaging = paths.pictures + u".restore_tmp"_s;
        paths.picturesAside = paths.pictures + u".restore_prev"_s;
    }
    if (!paths.branding.isEmpty()) {
        paths.brandingStaging = paths.branding + u".restore_tmp"_s;
        paths.brandingAside = paths.branding + u".restore_prev"_s;
    }
    return paths;
}

// Writes the embedded files that differ from those on disk into the staging folders, then strips
// the staging copy of its backup tables. Live files are read for comparison but not changed;
// swapIn moves the results later. A failure here therefore needs no undo.
ExtractedFiles BackupService::extractFiles(
    FileSystem& files, const QString& stagingPath, const RestorePaths& paths)
{
    ExtractedFiles extracted;
    SQLite::Database staging = openStaging(stagingPath);
    if (listTables(staging, true).contains(u"backup_files"_s)) {
        QList<EmbeddedRow> rows;
        {
            // The inner scope finalizes the query before the DROP and VACUUM below, which SQLite
            // refuses while a statement is still running. The rowid order decides which row counts
            // as first when two share a target.
            SQLite::Statement query(staging, "SELECT path, kind, sha256 FROM backup_files ORDER BY rowid");
            while (query.executeStep()) {
                rows.append(
                    {textOf(query.getColumn(0)), textOf(query.getColumn(1)), textOf(query.getColumn(2))});
            }
        }
        for (const EmbeddedRow& row : rows) {
            QString target;
            QString stagedPath;
            if (row.kind == QStringView(kPictureKind)) {
                // Just the last component is used, and it must pass the plain-name test, so the
                // target lies directly in the pictures folder whatever the row's path says.
                const QString name = row.path.mid(row.path.lastIndexOf(u'/') + 1);
                if (!isEmbeddablePictureName(name) || paths.pictures.isEmpty()) {
                    continue;
                }
                target = QDir(paths.pictures).filePath(name);
                stagedPath = QDir(paths.picturesStaging).filePath(name);
            } else if (row.kind == QStringView(kStoreLogoKind) || row.kind == QStringView(kReceiptLogoKind)) {
                if (paths.branding.isEmpty()) {
                    continue;
                }
                // A digest starting with 9f2c41ab07de and the path "branding/store_logo.png" give
                // "store_logo_9f2c41ab07de.png". A logo with other content gets another name, so
                // it does not take the place of the current one.
                const QString name
                    = row.kind + u'_' + row.sha256.left(kDigestPrefix) + restoredLogoExtension(row.path);
                target = QDir(paths.branding).filePath(name);
                stagedPath = QDir(paths.brandingStaging).filePath(name);
                // Noted before the test for an unchanged file, because relinkLogos must know the
                // logo even when nothing has to be written for it.
                extracted.logos.insert(row.kind, RestoredBrandingFile{target, row.sha256});
            } else {
                continue;
            }
            if (sha256Of(target) == std::optional<QString>(row.sha256)) {
                continue; // already there as it is in the backup
            }
            const std::optional<QByteArray> bytes = readFileBytes(staging, row.path);
            if (!bytes) {
                throw FileSystemError(row.path + u": the embedded file is gone"_s);
            }
            if (QFileInfo::exists(stagedPath)) {
                continue; // the same target twice: the backup's first row wins
            }
            files.writeFile(stagedPath, *bytes);
            extracted.files.append({stagedPath, target});
        }
    }
    // The embedded content has served its purpose, and the live database should hold the program's
    // own tables alone. DROP merely frees the pages inside the file; VACUUM rewrites it without
    // them.
    staging.exec("DROP TABLE IF EXISTS backup_files");
    staging.exec("DROP TABLE IF EXISTS backup_manifest");
    staging.exec("VACUUM");
    return extracted;
}

// Points the logo settings at the restored files and returns how many it changed. It compares
// content, not paths: a setting that already leads to a file with the same digest stays, wherever
// that file is. Runs after the swap, since the settings it reads and writes are those of the
// restored database.
QCoro::Task<int> BackupService::relinkLogos(RestoredLogos logos)
{
    if (logos.isEmpty()) {
        co_return 0;
    }
    static const QMap<QString, QString> settingOfKind{
        {QString::fromUtf16(kStoreLogoKind), u"store_logo_path"_s},
        {QString::fromUtf16(kReceiptLogoKind), u"receipt_logo_path"_s},
    };
    const QHash<QString, QString> current = co_await m_db.run([](Connection& c) {
        QHash<QString, QString> values;
        Result rows = c.select(
            u"SELECT key, value FROM app_settings WHERE key IN ('store_logo_path', 'receipt_logo_path')"_s);
        while (rows.next()) {
            const QString key = rows.row().text(0);
            if (!values.contains(key)) {
                values.insert(key, rows.row().text(1).trimmed());
            }
        }
        return values;
    });
    QList<std::pair<QString, QString>> changes;
    for (auto it = logos.cbegin(); it != logos.cend(); ++it) {
        const QString key = settingOfKind.value(it.key());
        const QString value = current.value(key);
        const RestoredBrandingFile& restored = it.value();
        std::optional<QString> digest;
        if (!value.isEmpty()) {
            digest = co_await runOnWorker([value] { return sha256Of(value); });
        }
        // An empty setting and a missing, unreadable or linked file all leave `digest` without a
        // value, which differs from the restored one, so the path is replaced.
        if (digest != std::optional<QString>(restored.sha256)) {
            changes.append({key, restored.path});
        }
    }
    if (changes.isEmpty()) {
        co_return 0;
    }
    const QString now = nowIso();
    // One transaction, so that both logo paths change or neither does.
    co_await m_db.transaction([changes, now](Connection& c) {
        for (const auto& [key, value] : changes) {
            c.execute(u"INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"_s,
                {key, value, now});
        }
    });
    co_return static_cast<int>(changes.size());
}

// Called on the way through a restore. What the hook throws counts as a failure at that point: at
// `reopen`, for instance, it sets off the undo.
void BackupService::step(RestoreStep step) const
{
    if (m_restoreStepHook) {
        m_restoreStepHook(step);
    }
}

QCoro::Task<> BackupService::restoreFromFile(QString path)
{
    // m_restoreRunning spans the whole run, while m_restoring is raised in runRestore after the
    // safety backup; either one refuses a second restore.
    if (m_restoreRunning || m_restoring) {
        throw BackupException::restoreInProgress();
    }
    const QString displayName = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const QFileInfo chosen(path);
    if (!chosen.exists() || chosen.isDir()) {
        throw BackupException::fileMissing(displayName);
    }
    // The service may be destroyed while the restore is suspended. The guarded pointer then turns
    // null, and the members below are left alone.
    const QPointer<BackupService> self(this);
    m_restoreRunning = true;
    std::exception_ptr failure;
    try {
        co_await runRestore(chosen.absoluteFilePath(), displayName);
    } catch (...) {
        // Held back so that the flags and the staging files are dealt with on success and failure
        // alike, before the caller sees the error.
        failure = std::current_exception();
    }
    if (self) {
        // m_restoreRunning falls last, so the check at the top still refuses a new restore while
        // staging is being cleaned.
        m_restoring = false;
        cleanStaging();
        m_restoreRunning = false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> BackupService::runRestore(QString path, QString displayName)
{
    const QPointer<BackupService> self(this);
    const RestorePaths paths = RestorePaths::forDatabase(m_db.databasePath(), picturesFolder());
    if (paths.database.isEmpty()) {
        throw BackupException::restoreFailed(u"the system reports no application data folder"_s);
    }
    // A shared copy keeps the file system object alive for the workers even if the service goes
    // away meanwhile.
    const std::shared_ptr<FileSystem> files = m_files;
    // Leftovers must be gone before extractFiles runs: it takes a file already in a staging folder
    // for a duplicate row and would keep the old content.
    cleanStaging();

    // 1. The staging copy, which alone is read from here on: the chosen file is never changed.
    try {
        co_await runOnWorker([files, path, paths] { files->copyFile(path, paths.staging); });
    } catch (const FileSystemError& e) {
        throw BackupException::restoreFailed(backupErrorDetail(e.message()));
    }
    const BackupInspection inspection = co_await runOnWorker(
        [staging = paths.staging, displayName] { return inspectBackup(staging, displayName); });
    if (!self) {
        co_return;
    }

    // 2. The safety backup, proven whole: from here the data of before the restore is kept.
    step(RestoreStep::safetyBackup);
    const BackupFile safety = co_await backupNow();
    try {
        co_await runOnWorker([safety] { inspectBackup(safety.path, safety.name); });
    } catch (const BackupException& e) {
        // Reworded because the message is about the safety copy; as it stands, the user would take
        // it for a fault of the file they chose.
        throw BackupException::backupFailed(e.message());
    }
    if (!self) {
        co_return;
    }
    m_restoring = true;

    // 3. The embedded files into staging folders beside their own, and the copy made bare.
    ExtractedFiles extracted;
    try {
        extracted = co_await runOnWorker([files, paths, format = inspection.formatVersion] {
            if (format < kFormatVersion) {
                return ExtractedFiles{}; // a bare database is restored as it is
            }
            return extractFiles(*files, paths.staging, paths);
        });
    } catch (const FileSystemError& e) {
        throw BackupException::restoreFailed(backupErrorDetail(e.message()));
    } catch (const BackupException&) {
        // Already worded for the user; the handler below would wrap it in a second sentence.
        throw;
    } catch (const std::exception& e) {
        throw BackupException::restoreFailed(backupErrorDetail(e));
    }
    if (!self) {
        co_return;
    }

    // 4. The swap, with every other database request held back until a database is open again.
    DatabaseSuspension suspension = m_db.suspend();
    // Lives in the coroutine's frame and is filled by the worker through a reference, which holds
    // because the worker is awaited before the frame goes on or ends.
    SwapUndo undo;
    // C++ does not allow co_await inside a catch handler, so the failure is kept here and the
    // undo, which has to wait for a worker, runs after the try block.
    std::optional<QString> swapFailure;
    try {
        const std::function<void(RestoreStep)> hook = m_restoreStepHook;
        co_await m_db.close([hook](Connection& c) {
            // Brings everything still in the write-ahead log into the main file, so that the file
            // kept at paths.previous is complete by itself.
            c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            if (hook) {
                hook(RestoreStep::journalSwitch);
            }
            // Out of write-ahead mode, so that closing leaves no journal beside the file.
            Result mode = c.select(u"PRAGMA journal_mode = DELETE"_s);
            const QString now = mode.next() ? mode.row().text(0).toLower() : QString();
            if (now != u"delete"_s) {
                throw std::runtime_error("the database stayed in journal mode " + now.toStdString());
            }
        });
        co_await runOnWorker(
            [files, paths, staged = extracted.files, &undo] { swapIn(*files, paths, staged, undo); });
        step(RestoreStep::reopen);
        // Inside the try, so that a restored file that cannot be opened is swapped out again like
        // any other failure.
        co_await m_db.reopen();
    } catch (const std::exception& e) {
        swapFailure = backupErrorDetail(e);
    }
    if (swapFailure) {
        const QString undoError
            = co_await runOnWorker([files, paths, &undo] { return undoSwap(*files, paths, undo); });
        // Problems while undoing go to the log; the user gets the failure that started it.
        if (!undoError.isEmpty()) {
            qWarning().noquote() << u"BackupService: putting the files back after a failed restore: "_s
                    + undoError;
        }
        try {
            co_await m_db.reopen();
        } catch (const std::exception& e) {
            qWarning().noquote()
                << u"BackupService: the database could not be opened again after a failed restore: "_s
                    + QString::fromUtf8(e.what());
        }
        // Waiting requests go on after the attempt to reopen the old database, not in the middle
        // of the undo.
        suspension.release();
        throw BackupException::restoreFailed(*swapFailure);
    }
    suspension.release();

    // 5. The restored database is open: what was kept aside goes.
    co_await runOnWorker([paths, undo] {
        // Not earlier: these are the files undoSwap needs. The results of the removals are not
        // looked at, so a file that stays behind does not fail a restore that has succeeded.
        for (const SwapUndo::Placed& placed : undo.placed) {
            if (placed.aside) {
                QFile::remove(*placed.aside);
            }
        }
        for (const auto& [aside, original] : undo.companions) {
            QFile::remove(aside);
        }
        QFile::remove(paths.previous);
    });
    if (!self) {
        co_return;
    }
    const int relinked = co_await relinkLogos(extracted.logos);
    if (!self) {
        co_return;
    }
    // The restored database brought its own settings, so they are read again before the timer
    // starts.
    co_await loadSettings();
    if (!self) {
        co_return;
    }
    startTimer();
    const QString logoPart
        = relinked == 0 ? QString() : u", "_s + QString::number(relinked) + u" logo path(s) updated"_s;
    co_await auditBackupEvent(u"backup.restore"_s,
        u"Database restored from "_s + path + u" (format "_s + QString::number(inspection.formatVersion)
            + u", schema v"_s + QString::number(inspection.schemaVersion) + u", "_s
            + QString::number(inspection.files) + u" file(s) restored"_s + logoPart + u")"_s,
        displayName);
    emitBackupEvent(u"backup.restore"_s, displayName);
}

} // namespace zavod

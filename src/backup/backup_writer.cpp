/*
 * Produces one backup of the program's SQLite database. writeBackup drives the steps in a fixed
 * order: the database thread counts the rows and copies the live file to a staging file, then
 * worker jobs add the pictures, logos and a manifest as two extra tables and publish the result in
 * the backup folder. The row counts taken with the copy travel on to writeBackupCopy, which
 * refuses a copy that differs from them. The backup gets its final name only after a partial file
 * has been flushed and inspected. When a step fails, staging and partial files are removed and the
 * caller meets a BackupException.
 */
#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "backup/file_errors.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/string_list_json.h"
#include "data/database_service.h"
#include "platform/known_folders.h"
#include "products/product_image_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The path is the key, so a second file under the same path makes its insert fail, and with it the
// whole backup.
constexpr char16_t kCreateFilesTable[]
    = u"CREATE TABLE backup_files (\n  path   TEXT PRIMARY KEY,\n  kind   "
      u"TEXT NOT NULL,\n  source TEXT,\n  size   INTEGER NOT NULL,\n  sha256 "
      u"TEXT NOT NULL,\n  bytes  BLOB NOT NULL\n)";
// Values are text whatever they mean: numbers go in as decimal digits.
constexpr char16_t kCreateManifestTable[]
    = u"CREATE TABLE backup_manifest (\n  key   TEXT PRIMARY KEY,\n  value TEXT NOT NULL\n)";
// 1024 * 1024 = 1048576 bytes, so copying takes about this much memory however large the database
// is.
constexpr qint64 kCopyChunkBytes = qint64{1024} * 1024;

// SQLite's own objects ("sqlite_sequence", "sqlite_stat1") are no data of the program.
constexpr char16_t kTablesQuery[]
    = u"SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) "
      u"<> 'sqlite_' ORDER BY name";

// Wraps a table name in double quotes and doubles those inside, so a"b becomes "a""b". Names
// cannot be bound as parameters, which is why countRows has to write them into the statement text.
QString quotedIdentifier(QString name)
{
    return u'"' + name.replace(u'"', u"\"\""_s) + u'"';
}

// toStdString gives UTF-8, the encoding SQLite expects for statement text and bound values alike.
std::string sql(const QString& text)
{
    return text.toStdString();
}

QString textOf(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

// Reads the file at `path` whole; none when it holds more than `limit` bytes.
std::optional<QByteArray> readFile(const QString& path, qint64 limit = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(path + u": "_s + file.errorString());
    }
    // Asks for one byte more than allowed, so that a file that is too long shows itself without
    // being read whole. With a limit of 10, up to 11 bytes are requested: a 10-byte file comes
    // back complete, an 11-byte one exceeds the limit and gives none.
    QByteArray bytes = limit < 0 ? file.readAll() : file.read(limit + 1);
    // A failed read can also return an empty or short array; only the error state tells it from a
    // file that really is that short.
    if (file.error() != QFileDevice::NoError) {
        throw FileError(path + u": "_s + file.errorString());
    }
    if (limit >= 0 && bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

// Stores one file as a row. Size and checksum are taken from the same bytes that are stored, not
// from the disk, so the three agree even if the file changes meanwhile. The totals grow only after
// the insert has succeeded.
void addEmbeddedFile(SQLite::Database& staging, EmbeddedFilesSummary& summary, const QString& path,
    const QString& kind, const QString& source, const QByteArray& bytes)
{
    const std::string sha256
        = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    SQLite::Statement insert(staging,
        "INSERT INTO backup_files (path, kind, source, size, sha256, bytes) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, sql(path));
    insert.bind(2, sql(kind));
    insert.bind(3, sql(source));
    insert.bind(4, static_cast<int64_t>(bytes.size()));
    insert.bind(5, sha256);
    insert.bind(6, bytes.constData(), static_cast<int>(bytes.size()));
    insert.exec();
    ++summary.files;
    summary.bytes += bytes.size();
}

// A missing key and an empty value both come back as an empty string; embedFiles takes either to
// mean that no logo is set.
QString settingOf(SQLite::Database& db, const QString& key)
{
    SQLite::Statement query(db, "SELECT value FROM app_settings WHERE key = ? LIMIT 1");
    query.bind(1, sql(key));
    return query.executeStep() ? textOf(query.getColumn(0)) : QString();
}

// Database thread: the live counts and the copy from one read of the live file, so that they
// agree even while another program writes to it. One job: no write of this program lands
// in between.
TableCounts copyLiveDatabase(Connection& live, const QString& stagingPath)
{
    // A plain BEGIN takes no snapshot yet; the first SELECT inside countRows does. The backup
    // below reads through the same connection and so sees that same snapshot until the COMMIT.
    live.execute(u"BEGIN"_s);
    try {
        TableCounts counts = BackupService::countRows(live.raw());
        {
            // The block ends the backup object first and then closes the staging connection, both
            // before the COMMIT. writeBackupCopy later opens the file through a connection of its
            // own.
            SQLite::Database staging(stagingPath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // A scratch file: what makes the backup durable is the flush of the final copy.
            staging.exec("PRAGMA journal_mode = OFF");
            staging.exec("PRAGMA synchronous = OFF");
            SQLite::Backup backup(staging, live.raw());
            // -1 copies all pages in a single step. A busy or locked database comes back as a
            // result code and not as an exception, so the code has to be compared here.
            if (backup.executeStep(-1) != SQLITE_DONE) {
                throw std::runtime_error("the database is busy and could not be copied");
            }
        }
        live.execute(u"COMMIT"_s);
        return counts;
    } catch (...) {
        // Some errors make SQLite end the transaction by itself, and a ROLLBACK would then fail
        // too. tryExec returns a code instead of throwing, so the first exception is the one that
        // goes on.
        if (live.inTransaction()) {
            live.raw().tryExec("ROLLBACK");
        }
        throw;
    }
}

// Copies `from` to the new file `to` and flushes it to the disk.
void copyDurably(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw FileError(from + u": "_s + source.errorString());
    }
    // NewOnly makes the open fail if `to` already exists, so nothing there is overwritten.
    QFile target(to);
    // Unbuffered, so that a full disk fails the write that meets it.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw FileError(to + u": "_s + target.errorString());
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunkBytes);
        if (source.error() != QFileDevice::NoError) {
            throw FileError(from + u": "_s + source.errorString());
        }
        // An empty read without an error ends the loop, which would otherwise spin on a source
        // that yields no more bytes.
        if (chunk.isEmpty()) {
            break;
        }
        // A write cut short says nothing; the next one meets the cause (a full disk) and names it.
        for (qint64 done = 0; done < chunk.size();) {
            // write may take fewer bytes than offered: if 1000000 of 1048576 are taken, the next
            // round offers the remaining 48576 from that offset.
            const qint64 written = target.write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0) {
                throw FileError(to + u": "_s + target.errorString());
            }
            done += written;
        }
    }
    // The data has to be on the disk before publishBackup renames the file, or a power cut could
    // leave a backup name on incomplete content.
    syncToDisk(target);
}

// Worker: the staging copy goes into the folder under a name no listing sees, proves itself
// whole there and only then takes its backup name. Returns its size.
qint64 publishBackup(const QString& stagingPath, const QString& partialPath, const QString& targetPath,
    const std::function<void(const QString&)>& copyWritten)
{
    const QString name = QFileInfo(targetPath).fileName();
    const QString folder = QFileInfo(targetPath).absolutePath();
    copyDurably(stagingPath, partialPath);
    // A cheap test for a short copy, made before the inspection opens the file.
    const qint64 size = QFileInfo(partialPath).size();
    if (size != QFileInfo(stagingPath).size()) {
        throw BackupException::backupFailed(u"incomplete copy in "_s + folder);
    }
    // The hook is optional. It runs before the inspection, so whatever it does to the partial file
    // is still inspected.
    if (copyWritten) {
        copyWritten(partialPath);
    }
    try {
        // The inspection reads the partial file but is given the final file name.
        BackupService::inspectBackup(partialPath, name);
    } catch (const BackupException& e) {
        // Rewrapped so that the caller sees a failed backup, with the inspection's message as the
        // detail.
        throw BackupException::backupFailed(e.message());
    }
    // Partial and final path lie in the same folder, so the rename does not have to move any data.
    QFile partial(partialPath);
    // Never over another file: a second program may have taken the name meanwhile.
    if (!partial.rename(targetPath)) {
        throw FileError(targetPath + u": "_s + partial.errorString());
    }
    // Must follow the rename: it is the changed folder entry that is flushed here.
    syncFolder(folder);
    return size;
}

} // namespace

// With includeBackupTables false, the two tables that writeBackupCopy adds are left out, so a copy
// lists the same tables before and after the files are embedded.
QStringList BackupService::listTables(SQLite::Database& db, bool includeBackupTables)
{
    QStringList tables;
    SQLite::Statement query(db, sql(QString::fromUtf16(kTablesQuery)));
    while (query.executeStep()) {
        const QString name = textOf(query.getColumn(0));
        if (includeBackupTables || (name != u"backup_files"_s && name != u"backup_manifest"_s)) {
            tables << name;
        }
    }
    return tables;
}

// Each table is counted by its own statement. The counts belong together only if the caller holds
// a read transaction, as copyLiveDatabase does, or has the file to itself.
TableCounts BackupService::countRows(SQLite::Database& db)
{
    TableCounts counts;
    for (const QString& table : listTables(db)) {
        SQLite::Statement count(db, sql(u"SELECT COUNT(*) AS c FROM "_s + quotedIdentifier(table)));
        counts.insert(table, count.executeStep() ? count.getColumn(0).getInt64() : 0);
    }
    return counts;
}

// Returns none for a sound database, otherwise the first problem SQLite reports. No row or a NULL
// counts as a problem as well and is reported under the name of the check. quick_check leaves out
// the comparison of indexes with their tables, which makes it faster than integrity_check.
std::optional<QString> BackupService::quickCheck(SQLite::Database& db)
{
    SQLite::Statement check(db, "PRAGMA quick_check");
    if (!check.executeStep() || check.getColumn(0).isNull()) {
        return u"quick_check"_s;
    }
    const QString first = textOf(check.getColumn(0));
    if (first == u"ok"_s) {
        return std::nullopt;
    }
    return first;
}

// The number lives in the database header, so the page-by-page copy carries it along and the
// staging file reports the schema version of the live one.
int BackupService::readUserVersion(SQLite::Database& db)
{
    SQLite::Statement version(db, "PRAGMA user_version");
    return version.executeStep() ? version.getColumn(0).getInt() : 0;
}

// None means that there is no such path; a stored empty file comes back as an empty array instead.
std::optional<QByteArray> BackupService::readFileBytes(SQLite::Database& db, const QString& path)
{
    SQLite::Statement query(db, "SELECT bytes FROM backup_files WHERE path = ? LIMIT 1");
    query.bind(1, sql(path));
    if (!query.executeStep() || query.getColumn(0).isNull()) {
        return std::nullopt;
    }
    // The blob pointer belongs to the statement and dies with it, so the bytes are copied into the
    // QByteArray before returning.
    const SQLite::Column bytes = query.getColumn(0);
    return QByteArray(static_cast<const char*>(bytes.getBlob()), bytes.getBytes());
}

// A file that cannot be removed is only logged. This also runs inside the error handlers of
// writeBackup, where throwing would hide the failure being reported.
void BackupService::removeWithSidecars(const QString& path)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        const QString file = path + suffix;
        const QFileInfo info(file);
        // exists() follows links and is false for a link whose target is gone; the second test
        // catches that link so that it is removed too.
        if (!info.exists() && !info.isSymLink()) {
            continue;
        }
        QFile removed(file);
        if (!removed.remove()) {
            qWarning().noquote() << u"BackupService: could not remove "_s + file + u": "_s
                    + removed.errorString();
        }
    }
}

// Runs inside the transaction of writeBackupCopy. A picture or logo that is not found or not
// acceptable is listed in summary.missing and the backup goes on; one that is accepted but cannot
// be read throws and ends it.
EmbeddedFilesSummary BackupService::embedFiles(SQLite::Database& staging, const QString& picturesFolder)
{
    EmbeddedFilesSummary summary;
    QStringList names;
    {
        // DISTINCT matters because products may share a picture and the path is a primary key:
        // a.jpg, a.jpg, b.jpg gives two names. The names are gathered first, so the query is
        // finished before the inserts begin.
        SQLite::Statement query(staging,
            "SELECT DISTINCT image_path AS name FROM products WHERE image_path IS NOT "
            "NULL AND TRIM(image_path) <> ''");
        while (query.executeStep()) {
            names << textOf(query.getColumn(0));
        }
    }
    const QDir pictures(picturesFolder);
    for (const QString& name : names) {
        // filePath returns an absolute name unchanged, so the result is used only once
        // isEmbeddablePictureName has accepted the name. An empty folder is ruled out as well,
        // since QDir would take it for the current directory.
        const QString file = pictures.filePath(name);
        if (picturesFolder.isEmpty() || !isEmbeddablePictureName(name) || !QFileInfo::exists(file)) {
            summary.missing << name;
            continue;
        }
        // Without a limit readFile either returns bytes or throws, so the result can be
        // dereferenced directly.
        addEmbeddedFile(staging, summary, pictureBackupPath(name), QString::fromUtf16(kPictureKind), name,
            *readFile(file));
    }

    const std::pair<QString, QString> logos[] = {
        {QString::fromUtf16(kStoreLogoKind), u"store_logo_path"_s},
        {QString::fromUtf16(kReceiptLogoKind), u"receipt_logo_path"_s},
    };
    for (const auto& [kind, key] : logos) {
        // Read from the staging copy, so the logo matches the settings that are being backed up.
        const QString path = settingOf(staging, key);
        if (path.trimmed().isEmpty()) {
            continue;
        }
        // A setting restored from elsewhere may name a folder, a device or a huge file: none of
        // them is a logo, and reading one could hang the backup or fill it.
        const QFileInfo info(path);
        std::optional<QByteArray> bytes;
        // The size test spares opening a file that is too big; the limit is passed on as well
        // because the file may grow between the test and the read.
        if (info.isFile() && info.size() <= kMaxLogoBytes) {
            bytes = readFile(path, kMaxLogoBytes);
        }
        if (!bytes) {
            summary.missing << path;
            continue;
        }
        addEmbeddedFile(staging, summary, logoBackupPath(kind, path), kind, path, *bytes);
    }
    return summary;
}

// Turns the plain copy into a backup; runs on a worker. On failure the open transaction is rolled
// back and the file stays for writeBackup to remove.
EmbeddedFilesSummary BackupService::writeBackupCopy(const QString& stagingPath, const TableCounts& liveCounts,
    const QString& picturesFolder, const QString& createdAt)
{
    // Without OPEN_CREATE a missing staging file is an error and not a new, empty database.
    SQLite::Database staging(stagingPath.toStdString(), SQLite::OPEN_READWRITE);
    // Rollback-journal mode: the backup is whole without companion files.
    staging.exec("PRAGMA journal_mode = DELETE");
    staging.exec("PRAGMA synchronous = OFF");
    // Compared before anything is added. Both sides come from countRows, so a missing table shows
    // up as well as a missing row.
    if (countRows(staging) != liveCounts) {
        throw BackupException::backupFailed(u"the copy does not match the live data"_s);
    }
    // One transaction for both tables: they are written together or not at all, and the many
    // inserts need only one commit.
    staging.exec("BEGIN");
    EmbeddedFilesSummary summary;
    try {
        // Tables of these names that came along with the live data would make the CREATE
        // statements fail.
        staging.exec("DROP TABLE IF EXISTS backup_files");
        staging.exec("DROP TABLE IF EXISTS backup_manifest");
        staging.exec(sql(QString::fromUtf16(kCreateFilesTable)));
        staging.exec(sql(QString::fromUtf16(kCreateManifestTable)));
        summary = embedFiles(staging, picturesFolder);

        const TableCounts counts = countRows(staging);
        // Written after the files because the totals and the list of missing names are known only
        // once embedFiles has returned.
        QList<std::pair<QString, QString>> manifest{
            {u"format_version"_s, QString::number(kFormatVersion)},
            {u"schema_version"_s, QString::number(readUserVersion(staging))},
            {u"app_version"_s, QString::fromUtf16(kAppVersion)},
            {u"created_at"_s, createdAt},
            {u"files"_s, QString::number(summary.files)},
            {u"file_bytes"_s, QString::number(summary.bytes)},
            {u"missing_files"_s, encodeStringList(summary.missing)},
        };
        // One entry per table: 120 rows in products become the key "rows.products" with the value
        // "120".
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            manifest.append({u"rows."_s + it.key(), QString::number(it.value())});
        }
        SQLite::Statement insert(staging, "INSERT INTO backup_manifest (key, value) VALUES (?, ?)");
        for (const auto& [key, value] : manifest) {
            insert.bind(1, sql(key));
            insert.bind(2, sql(value));
            insert.exec();
            // The finished statement must be reset before SQLite accepts new values for it.
            insert.reset();
        }
        staging.exec("COMMIT");
    } catch (...) {
        // Zero means that a transaction is still open; after some errors, such as a full disk,
        // SQLite may already have rolled it back.
        if (sqlite3_get_autocommit(staging.getHandle()) == 0) {
            staging.tryExec("ROLLBACK");
        }
        throw;
    }
    // Run after the commit, so that it covers the added tables too.
    if (const std::optional<QString> problem = quickCheck(staging)) {
        throw BackupException::backupFailed(*problem);
    }
    return summary;
}

// The image service's own folder wins, then the default one under the application data. If neither
// is known the result is empty, and embedFiles lists the pictures as missing.
QString BackupService::picturesFolder() const
{
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        if (!images->folderPath().isEmpty()) {
            return images->folderPath();
        }
    }
    const QString appData = knownFolder(KnownFolder::applicationData);
    return appData.isEmpty() ? QString()
                             : QDir(appData).filePath(QString::fromUtf16(ProductImageService::kFolderName));
}

QCoro::Task<BackupService::WrittenBackup> BackupService::writeBackup()
{
    const QString databasePath = m_db.databasePath();
    if (databasePath.isEmpty() || !QFileInfo(databasePath).isFile()) {
        throw BackupException(u"Database file not found \u2014 nothing to back up."_s);
    }
    // The service can be destroyed during a co_await. The pointer is then null, and it is tested
    // before members are used again; the worker jobs get copies of what they need and do not touch
    // the service.
    const QPointer<BackupService> self(this);
    const QString stagingPath = databasePath + u".backup_tmp"_s;
    // Stays empty until a name is chosen, which tells the handlers below whether there is a
    // partial file to remove.
    QString partialPath;
    try {
        // Moves the write-ahead log into the main file and empties it. The copy does not depend on
        // this, since it reads through the connection and sees the log as well.
        co_await m_db.run([](Connection& c) { c.execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); });
        if (!self) {
            throw std::runtime_error("the backup service closed");
        }
        const QString folder = backupFolder(true);
        const QString name = freeBackupFileName(folder, Clock::current().now().toLocalTime());
        const QString targetPath = QDir(folder).filePath(name);
        partialPath = targetPath + u".partial"_s;
        // Gathered here, while the service is known to exist, for the jobs that run after it may
        // be gone.
        const QString pictures = picturesFolder();
        const QString createdAt = nowIso();
        const std::function<void(const QString&)> copyWritten = m_copyWrittenHook;

        // Clears what an interrupted run left behind: SQLite could take a stale journal or log of
        // that name as belonging to the new file.
        removeWithSidecars(stagingPath);
        const TableCounts live
            = co_await m_db.run([stagingPath](Connection& c) { return copyLiveDatabase(c, stagingPath); });
        if (!self) {
            throw std::runtime_error("the backup service closed");
        }
        const EmbeddedFilesSummary summary = co_await runOnWorker([stagingPath, live, pictures, createdAt] {
            return writeBackupCopy(stagingPath, live, pictures, createdAt);
        });
        const qint64 size = co_await runOnWorker([stagingPath, partialPath, targetPath, copyWritten] {
            return publishBackup(stagingPath, partialPath, targetPath, copyWritten);
        });
        removeWithSidecars(stagingPath);
        // If the name does not parse as a time, the entry carries an invalid QDateTime rather than
        // failing a finished backup.
        co_return WrittenBackup{
            BackupFile{targetPath, name, parseBackupTime(name).value_or(QDateTime()), size}, summary};
    } catch (const BackupException&) {
        // This exception already has its final wording, so only the files are cleared and it
        // passes on unchanged.
        if (!partialPath.isEmpty()) {
            removeWithSidecars(partialPath);
        }
        removeWithSidecars(stagingPath);
        throw;
    } catch (const std::exception& e) {
        // File and SQLite errors become a BackupException here. The cleanup is a plain call
        // because co_await is not allowed inside a handler.
        if (!partialPath.isEmpty()) {
            removeWithSidecars(partialPath);
        }
        removeWithSidecars(stagingPath);
        throw BackupException::backupFailed(backupErrorDetail(e));
    }
}

} // namespace zavod

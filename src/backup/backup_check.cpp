/*
 * Decides whether a file is a backup this program can restore, reading it without changing it.
 * inspectBackup tests the file header, opens the file with openHostile and passes the connection
 * to inspectOpen, which checks the structure, the schema, the versions, the manifest and the
 * embedded files in that order. Later steps rely on earlier ones: rows are counted and hashed only
 * once the schema has been accepted. A refusal leaves as a BackupException whose kind tells the
 * caller what is wrong, and other exceptions are turned into "damaged".
 */
#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeaderBytes = 16;
constexpr int kHashChunkBytes = 64 * 1024;
constexpr char kSqliteHeader[] = "SQLite format 3"; // with its terminating zero: 16 bytes

// The tables every database of this program has had since its first version.
const QStringList& requiredTables()
{
    static const QStringList tables{
        u"users"_s, u"app_settings"_s, u"categories"_s, u"products"_s, u"sales"_s, u"audit_logs"_s};
    return tables;
}

// The only names the program gives its tables, indexes and views.
bool isProgramName(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-z][a-z0-9_]*"_s));
    return pattern.match(name).hasMatch();
}

// One backup_files row without its bytes; hashEmbeddedBytes later finds those through the rowid.
struct EmbeddedRow {
    qint64 rowid = 0;
    QString path;
    QString kind;
    qint64 size = 0;
    QString sha256;
};

QString textOf(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

bool startsWithSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A file shorter than 16 bytes gives a shorter array and fails the size test.
    const QByteArray head = file.read(kHeaderBytes);
    return head.size() == kHeaderBytes && head == QByteArray(kSqliteHeader, kHeaderBytes);
}

// A connection that reads the file as it is and lets nothing in it run: no lock, journal or
// companion file, schema that cannot hide writes or call unsafe functions, no extensions.
std::unique_ptr<SQLite::Database> openHostile(const QString& path)
{
    // Only a URI carries "immutable"; the path is percent-encoded into it, so that a "?", "#" or
    // "%" in a folder name stays part of the name.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + u"?mode=ro&immutable=1"_s;
    // Without OPEN_URI SQLite would take the whole string, query part included, as a plain file
    // name.
    auto connection
        = std::make_unique<SQLite::Database>(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    sqlite3* handle = connection->getHandle();
    const std::pair<int, int> settings[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
    };
    // These are set before the first statement runs. An SQLite library that does not know one of
    // the options returns an error, and the file is then refused instead of being read without
    // that setting.
    for (const auto& [option, value] : settings) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): sqlite3_db_config is variadic
        if (sqlite3_db_config(handle, option, value, nullptr) != SQLITE_OK) {
            throw std::runtime_error("the file could not be opened safely");
        }
    }
    return connection;
}

// Triggers and virtual tables run code or reach outside the file; odd names are what a file
// made to inject SQL would use. None of them comes from this program.
bool hasForeignSchema(SQLite::Database& db)
{
    {
        SQLite::Statement objects(db, "SELECT type, name, sql FROM sqlite_master");
        while (objects.executeStep()) {
            const QString type = textOf(objects.getColumn(0));
            const QString name = textOf(objects.getColumn(1));
            // Folding white space and case lets one prefix test match the statement however it was
            // typed.
            const QString sql = textOf(objects.getColumn(2)).simplified().toUpper();
            if (type == u"trigger"_s || sql.startsWith(u"CREATE VIRTUAL"_s)) {
                return true;
            }
            if (type != u"table"_s && type != u"index"_s && type != u"view"_s) {
                return true;
            }
            // SQLite reserves the "sqlite_" prefix for its own objects, such as sqlite_sequence,
            // so those skip the name rule.
            if (!name.startsWith(u"sqlite_"_s) && !isProgramName(name)) {
                return true;
            }
        }
    }
    // This asks SQLite how it classifies each table. The shadow tables behind a virtual table look
    // like ordinary tables in sqlite_master and show up only here.
    SQLite::Statement tables(db, "SELECT schema, type FROM pragma_table_list");
    while (tables.executeStep()) {
        const QString kind = textOf(tables.getColumn(1));
        if (textOf(tables.getColumn(0)) == u"main"_s && (kind == u"virtual"_s || kind == u"shadow"_s)) {
            return true;
        }
    }
    return false;
}

// Integer text; `fallback` for anything else.
qint64 integerOr(const std::optional<QString>& text, qint64 fallback)
{
    if (!text) {
        return fallback;
    }
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : fallback;
}

// The SHA-256 of the embedded bytes, read piece by piece so that no row is ever held whole;
// none when the row has no such bytes or they are not `size` long.
std::optional<QString> hashEmbeddedBytes(SQLite::Database& db, qint64 rowid, qint64 size)
{
    sqlite3* handle = db.getHandle();
    sqlite3_blob* blob = nullptr;
    // Opening fails when the row is gone or its value is neither text nor a blob. Closing a null
    // handle does nothing.
    if (sqlite3_blob_open(handle, "main", "backup_files", "bytes", rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> closer(blob, &sqlite3_blob_close);
    const qint64 length = sqlite3_blob_bytes(blob);
    if (length != size) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(kHashChunkBytes, Qt::Uninitialized);
    // A blob of 150000 bytes is read as 65536, 65536 and 18928 bytes.
    for (qint64 offset = 0; offset < length;) {
        const int n = static_cast<int>(std::min<qint64>(kHashChunkBytes, length - offset));
        if (sqlite3_blob_read(blob, chunk.data(), n, static_cast<int>(offset)) != SQLITE_OK) {
            return std::nullopt;
        }
        hash.addData(QByteArrayView(chunk.constData(), n));
        offset += n;
    }
    // The digest is lower-case hex, and the caller compares it exactly with the stored text.
    return QString::fromLatin1(hash.result().toHex());
}

BackupInspection inspectOpen(SQLite::Database& c, const QString& name)
{
    // The structure is checked first, because every later query reads through the same pages.
    if (const std::optional<QString> problem = BackupService::quickCheck(c)) {
        throw BackupException::damaged(name, *problem);
    }
    if (hasForeignSchema(c)) {
        throw BackupException::notPosData(name);
    }
    const QStringList tables = BackupService::listTables(c, true);
    for (const QString& required : requiredTables()) {
        if (!tables.contains(required)) {
            throw BackupException::notPosData(name);
        }
    }
    // SQLite gives a new database version 0, so anything below 1 was never set up by the program.
    const int version = BackupService::readUserVersion(c);
    if (version < 1) {
        throw BackupException::notPosData(name);
    }
    if (version > kSchemaVersion) {
        throw BackupException::newerVersion(name);
    }
    // A database without a manifest is accepted as format 1 with no embedded files; it has no
    // recorded counts or digests to compare.
    if (!tables.contains(u"backup_manifest"_s)) {
        return {1, version, 0};
    }

    // Kept as a list, not a map: valueOf returns the first entry of a repeated key, while the row
    // check below goes through each of them.
    QList<std::pair<QString, QString>> manifest;
    {
        SQLite::Statement rows(c, "SELECT key, value FROM backup_manifest ORDER BY rowid");
        while (rows.executeStep()) {
            manifest.append({textOf(rows.getColumn(0)), textOf(rows.getColumn(1))});
        }
    }
    const auto valueOf = [&manifest](const QString& key) -> std::optional<QString> {
        for (const auto& [k, v] : manifest) {
            if (k == key) {
                return v;
            }
        }
        return std::nullopt;
    };
    // A missing or non-numeric version counts as 0.
    const qint64 format = integerOr(valueOf(u"format_version"_s), 0);
    if (format < BackupService::kFormatVersion) {
        throw BackupException::damaged(name, u"manifest"_s);
    }
    if (format > BackupService::kFormatVersion) {
        throw BackupException::newerVersion(name);
    }

    const TableCounts counts = BackupService::countRows(c);
    // An entry "rows.sales" with the value "42" requires the sales table to hold exactly 42 rows.
    for (const auto& [key, value] : manifest) {
        if (!key.startsWith(u"rows."_s)) {
            continue;
        }
        const QString table = key.mid(5);
        bool ok = false;
        const qint64 expected = value.toLongLong(&ok);
        // The contains() test is needed because value() gives 0 for an unknown table, which would
        // match an entry of "0".
        if (!counts.contains(table) || !ok || counts.value(table) != expected) {
            throw BackupException::damaged(name, table);
        }
    }

    int files = 0;
    if (tables.contains(u"backup_files"_s)) {
        QList<EmbeddedRow> rows;
        {
            SQLite::Statement query(
                c, "SELECT rowid, path, kind, size, sha256 FROM backup_files ORDER BY rowid");
            while (query.executeStep()) {
                rows.append({query.getColumn(0).getInt64(), textOf(query.getColumn(1)),
                    textOf(query.getColumn(2)), query.getColumn(3).getInt64(), textOf(query.getColumn(4))});
            }
        }
        for (const EmbeddedRow& row : rows) {
            // The path is judged before the bytes are read. An empty result from hashEmbeddedBytes
            // never equals the wrapped digest, so a wrong length or a failed read is also reported
            // as damage.
            if (!isValidEmbeddedPath(row.kind, row.path)
                || hashEmbeddedBytes(c, row.rowid, row.size) != std::optional<QString>(row.sha256)) {
                throw BackupException::damaged(name, row.path);
            }
        }
        files = static_cast<int>(rows.size());
    }
    // A missing entry becomes -1, which no count can equal, so the manifest must state the number
    // of files even when it is 0.
    if (integerOr(valueOf(u"files"_s), -1) != files) {
        throw BackupException::damaged(name, u"files"_s);
    }
    return {BackupService::kFormatVersion, version, files};
}

} // namespace

BackupInspection BackupService::inspectBackup(const QString& path, const QString& displayName)
{
    if (!startsWithSqliteHeader(path)) {
        throw BackupException::notBackup(displayName);
    }
    std::unique_ptr<SQLite::Database> connection;
    try {
        connection = openHostile(path);
    } catch (const std::exception& e) {
        throw BackupException::damaged(displayName, backupErrorDetail(e));
    }
    try {
        return inspectOpen(*connection, displayName);
    } catch (const BackupException&) {
        // Passed on unchanged so that the verdict inspectOpen chose, such as a newer version, is
        // not replaced by "damaged" below.
        throw;
    } catch (const std::exception& e) {
        throw BackupException::damaged(displayName, backupErrorDetail(e));
    }
}

} // namespace zavod

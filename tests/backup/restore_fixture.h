#pragma once

#include "backup/backup_fixture.h"
#include "platform/fake_file_system.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace zavod::test {

// The shop of the backup cases with a restore's file layer that can be made to fail, and what a
// restore must leave behind when it succeeds or fails.
class RestoreTest : public BackupTest {
public:
    void SetUp() override;

    FakeFileSystem& files() { return *m_files; }
    QString brandingFolder() const;

    // Everything a restore may touch, taken before it: the live file (folded into one file first),
    // its dump, the pictures and branding folders, the backups and the chosen file.
    struct Snapshot {
        QByteArray databaseBytes;
        QString dump;
        QMap<QString, QByteArray> pictures;
        QMap<QString, QByteArray> branding;
        QStringList backups;
        QByteArray chosen;
    };
    Snapshot snapshot(const QString& chosen);
    // The bytes of every file in `folder` by name.
    static QMap<QString, QByteArray> folderFiles(const QString& folder);

    // The message of the restore's failure; a failure when it succeeded.
    QString restoreFailure(const QString& path);
    // The text of a refusal: the key's English text with everything from its first "@" left out.
    static QString prefixOf(const QString& text);

    // A failed restore left everything as it was: the live file byte for byte when it failed
    // before the safety backup, else the same dump but for that backup's own setting and audit
    // entries; the folders byte for byte; no staging or set-aside file anywhere; the chosen file
    // unchanged; a safety backup that inspects clean when it got that far.
    void expectUnchanged(const Snapshot& before, const QString& chosen, bool reachedSafetyBackup);
    // A restore of `backupPath` succeeded: the live dump is the backup's with its backup tables
    // dropped, but for the restore's own audit entries and the logo settings named in `relinked`;
    // every embedded picture is in the pictures folder byte for byte beside `keptPictures`.
    void expectRestored(const QString& backupPath, const QStringList& relinked,
        const QMap<QString, QByteArray>& keptPictures);

    // `sqlite3 .dump` of a copy of `file` without the backup tables.
    QString dumpWithoutBackupTables(const QString& file) const;
    // The embedded files of a backup by path.
    static QMap<QString, QByteArray> embeddedFiles(const QString& file);
    // Leftovers of a restore in the application-support folder and beside the pictures.
    QStringList restoreLeftovers() const;
    // Folds the live journal into the file, so that the file alone holds the data.
    void checkpoint();
    // The live data as the command-line tool sees it, read from a copy of the checkpointed file:
    // the tool must not open the live file, since closing it would remove the journal that the
    // program's connection still has open (which the program then takes for a replaced file).
    QString liveDumpCopy();
    QString liveSql(const QString& sql);

private:
    std::shared_ptr<FakeFileSystem> m_files;
};

// The lines of `dump` without those that contain any of `needles`.
QString withoutLines(const QString& dump, const QStringList& needles);

} // namespace zavod::test

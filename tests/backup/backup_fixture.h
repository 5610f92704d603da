#pragma once

#include "backup/backup_service.h"
#include "sales/sales_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace zavod::test {

// A first-run database with the bus, the session and the audit trail, and a backup service over it
// (not started: each test drives it). The shop's files live in the test's own home.
class BackupTest : public SalesTest {
public:
    void SetUp() override;
    void TearDown() override;

    BackupService& service() { return *m_service; }
    QString databasePath() const;
    QString picturesFolder() const;
    // Where the backups go unless "backup_dir" says otherwise.
    QString defaultBackupFolder() const;

    // The shop of the writer's cases: pictures shared by two products and one of its own, three
    // picture names that are paths rather than names, a store logo "Logo.PNG" and a receipt logo
    // without an extension.
    void writeShopFixture();
    // A product whose image_path holds `name`.
    void addProductWithPicture(const QString& productName, const QString& name);

    BackupFile backup();

    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    // The names in `folder`, hidden ones included, sorted.
    static QStringList entriesOf(const QString& folder);
    // What the sqlite3 command-line tool prints for `sql` on `file`, trimmed; a failing run fails
    // the test.
    static QString sqlite(const QString& file, const QString& sql);
    // The live database as the command-line tool dumps it.
    QString liveDump() const;
    static QString sha256sum(const QString& path);

    // Bytes of the fixture's files.
    static QByteArray sharedPicture();
    static QByteArray ownPicture();
    static QByteArray storeLogo();
    static QByteArray receiptLogo();
    QString storeLogoPath() const;
    QString receiptLogoPath() const;

private:
    std::unique_ptr<BackupService> m_service;
};

} // namespace zavod::test

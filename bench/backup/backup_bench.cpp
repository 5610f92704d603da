// A whole backup of a big shop's database (the generated catalogue of 100,000 products, a trail of
// 1,000,000 audit entries and 500 product pictures) through `BackupService::backupNow`, awaited as
// the backup screen awaits it: the online copy, the embedded pictures, the manifest, the quick
// check, the flushed copy in the folder and its inspection. And how long other database work waits
// while it runs: the longest wait of a one-row job sent to the database again and again during the
// backup. Both against SQLite's own online backup of the same file into a new file, straight on the
// C API. Prints one BENCH line per measure.
#include "audit_trail_dataset.h"
#include "backup/backup_service.h"
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/await_blocking.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "platform/known_folders.h"
#include "temporary_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kPictures = 500;
constexpr int kPictureBytes = 24 * 1024;
constexpr int kSamples = 3;
const MeasureOptions kTiming{.samples = kSamples, .warmups = 1, .budgetMs = 120'000, .minSamples = 3};

void writePictures(const QString& folder)
{
    QDir().mkpath(folder);
    std::mt19937 random(20260314);
    for (int i = 0; i < kPictures; ++i) {
        QByteArray bytes(kPictureBytes, Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        QFile file(QDir(folder).filePath(u"picture-"_s + QString::number(i) + u".jpg"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write a picture");
        }
    }
}

// SQLite's online backup of the whole file in one step, into a new file.
void sqliteOnlineBackup(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(qPrintable(from), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_open(qPrintable(to), &target) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline's files");
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    sqlite3_backup_finish(backup);
    sqlite3_close(target);
    sqlite3_close(source);
    require(rc == SQLITE_DONE, "the baseline's copy");
}

int run()
{
    const TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    useAsServiceDatabase(cachedCatalogue(
        CatalogueStart::firstRun, u"audit-trail-pictures-1"_s, [](Connection& c, const Catalogue&) {
            generateAuditTrail(c.raw().getHandle());
            // Two products to a picture, as a shop that sells one item in two sizes has.
            c.execute(
                u"UPDATE products SET image_path = 'picture-' || (rowid % 500) || '.jpg' WHERE rowid <= 1000"_s);
        }).path);
    awaitBlocking(db.database());
    writePictures(QDir(knownFolder(KnownFolder::applicationData)).filePath(u"product_images"_s));
    const QString live = db.databasePath();
    std::printf("the database: %d products, %d audit entries, %lld bytes; %d pictures of %d bytes\n",
        kCatalogueProducts, kAuditTrailEntries, static_cast<long long>(QFileInfo(live).size()), kPictures,
        kPictureBytes);

    BackupService service(db);
    awaitBlocking(service.loadSettings());
    const QString copy = home.path() + u"/baseline.db"_s;
    QString last;
    measure(
        "backup_create",
        [&] {
            const BackupFile file = awaitBlocking(service.backupNow());
            require(file.size > QFileInfo(live).size(), "the backup holds the database and the pictures");
            last = file.path;
        },
        [&] { sqliteOnlineBackup(live, copy); },
        MeasureOptions{kTiming.samples, kTiming.warmups, kTiming.budgetMs, kTiming.minSamples, 1.0,
            [&] { QFile::remove(last); }});

    std::vector<double> held;
    std::vector<double> baseline;
    for (int i = 0; i < kSamples; ++i) {
        QCoro::Task<BackupFile> backup = service.backupNow();
        double longest = 0;
        while (service.isBackupRunning()) {
            QElapsedTimer wait;
            wait.start();
            awaitBlocking(db.run([](Connection& c) { c.execute(u"SELECT 1"_s); }));
            longest = std::max(longest, static_cast<double>(wait.nsecsElapsed()) / 1e6);
        }
        QFile::remove(awaitBlocking(std::move(backup)).path);
        held.push_back(longest);
        baseline.push_back(elapsedMs([&] { sqliteOnlineBackup(live, copy); }));
    }
    printMeasure("backup_db_hold", median(held), median(baseline));
    QFile::remove(copy);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}

// Imports and removes the café demo data over and over in the database at the path it is
// given, with the picture store beside it, until it is killed; it says "ready" on stdout once the
// database is open. The kill test runs it as a process of its own and ends it with SIGKILL at
// some moment of that work.
#include "core/service_registry.h"
#include "data/database_service.h"
#include "products/product_image_service.h"
#include "settings/sample_data_service.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

QCoro::Task<> importForever(zavod::DatabaseService& db)
{
    try {
        co_await db.database();
        auto pictures = std::make_shared<zavod::ProductImageService>();
        co_await pictures->init();
        zavod::services().registerPermanent(pictures);
        std::printf("ready\n");
        std::fflush(stdout);
        const zavod::SampleDataService service(db);
        for (;;) {
            co_await service.importActivity(u"cafe"_s);
            co_await service.removeActivity();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_import_tool <path of pos.db>\n");
        return 2;
    }
    zavod::DatabaseService db;
    db.setDatabasePathForTests(QString::fromLocal8Bit(argv[1]));
    QCoro::Task<> work = importForever(db);
    const int code = QCoreApplication::exec();
    db.shutdown();
    return code;
}

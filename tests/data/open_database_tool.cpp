// Opens the database at the path it is given the way the program does at start-up, then exits:
// 0 when the file is open and ready, 1 with the reason on stderr when it is not. The tests run it
// as a second process (two copies starting at once) and as another user (files it may not write).
#include "data/database_service.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>

namespace {

QCoro::Task<> openDatabase(zavod::DatabaseService& service, int* status)
{
    try {
        co_await service.database();
        *status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        *status = 1;
    }
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(*status); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_database_tool <path of pos.db>\n");
        return 2;
    }
    int status = 1;
    zavod::DatabaseService service;
    service.setDatabasePathForTests(QString::fromLocal8Bit(argv[1]));
    QCoro::Task<> open = openDatabase(service, &status);
    const int code = QCoreApplication::exec();
    service.shutdown();
    return code;
}

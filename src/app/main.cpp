#include "app/window_setup.h"
#include "core/ui/toast_host.h"
#include "core/async.h"
#include "data/database_service.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace {

using namespace Qt::StringLiterals;

// Nothing can work without the database: a failure is shown and logged, then the program ends.
QCoro::Task<> openDatabase(QPointer<QMainWindow> window)
{
    QString reason;
    try {
        co_await zavod::DatabaseService::instance().database();
        co_return;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    qCritical().noquote() << u"DatabaseService.database failed: "_s + reason;
    QMessageBox::critical(window, u"ZAVOD POS"_s,
                          u"The database could not be opened, so ZAVOD POS has to close.\n\n"_s + reason);
    // Queued, so that it also ends the program when the failure comes before the event loop runs.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavod-pos"));

    QMainWindow window;
    zavod::configureWindow(window);
    zavod::ToastHost::install(window);
    QTimer::singleShot(0, &window, [&window] { zavod::showAndFocusWindow(window); });
    zavod::runDetached(QStringLiteral("DatabaseService.database"), openDatabase(&window));
    return QApplication::exec();
}

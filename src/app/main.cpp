#include "app/startup.h"
#include "app/window_setup.h"
#include "core/async.h"
#include "core/ui/toast_host.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavod-pos"));

    QMainWindow window;
    zavod::configureWindow(window);
    zavod::ToastHost::install(window);
    QTimer::singleShot(0, &window, [&window] { zavod::showAndFocusWindow(window); });
    zavod::runDetached(QStringLiteral("startProgram"), zavod::startProgram(&window));
    return QApplication::exec();
}

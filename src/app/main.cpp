#include "app/startup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavod-pos"));

    // Outlives the event loop, so that the shutdown at its end still finds the screens in it.
    QMainWindow window;
    zavod::launchProgram(window);
    return QApplication::exec();
}

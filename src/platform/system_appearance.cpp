#include "platform/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace zavod {

bool systemPrefersDarkTheme()
{
    // Qt 6.4 has no colour-scheme hint; the platform theme's window colour is its answer. Our own
    // palette replaces the application's at the first theme switch, hence the one early reading.
    static const bool dark = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            return false;
        }
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }();
    return dark;
}

} // namespace zavod

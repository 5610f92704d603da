#pragma once

#include "core/ui/theme.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace zavod {

// What start-up read for the root application.
struct SavedAppearance {
    ThemeBrightness themeMode = ThemeBrightness::light;
    QString language = QStringLiteral("en");
};

// "theme_mode": exactly "dark" is dark, exactly "system" the desktop's brightness, anything else
// (or no row) light.
QCoro::Task<ThemeBrightness> readSavedThemeMode();
// "locale": no row or NULL is "en", else the normalised value.
QCoro::Task<QString> readSavedLocale();

// The start-up steps after the window: the change-event bus, the database, the money format,
// the saved appearance, and the long-lived services, each initialised and registered before the
// next one is built. Any failure stops start-up where it happened and reaches the caller.
QCoro::Task<SavedAppearance> startServices();

// The whole start-up on an already configured window: the services, then the root application.
// A failure is logged and shown to the user, and the program ends.
QCoro::Task<> startProgram(QMainWindow* window);

// The end of the program, run once its event loop has stopped: the screens leave the window,
// then the registry closes and destroys the route controllers and every service newest first,
// then the database is closed. Nothing registered outlives the application object.
void shutdownProgram();

// What `main` does between creating the application object and running its event loop, on a
// window that lives until that loop has ended: configures and shows `window`, installs the
// toasts, quits on SIGTERM and SIGINT, runs `shutdownProgram` when the application is about to
// quit, and starts `startProgram` without waiting for it.
void launchProgram(QMainWindow& window);

} // namespace zavod

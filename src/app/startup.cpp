#include "app/startup.h"

#include "app/root_application.h"
#include "app/termination_signals.h"
#include "app/window_setup.h"
#include "backup/backup_service.h"
#include "cafe/bill_request_alert_service.h"
#include "cafe/cafe_dialogs.h"
#include "cafe/incoming_call_controller.h"
#include "cafe/incoming_call_service.h"
#include "cafe/ui/cancel_reason_dialog.h"
#include "cafe/ui/incoming_call_panel.h"
#include "cafe/ui/unsaved_cart_dialog.h"
#include "core/change_event_bus.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/qt_dialog_service.h"
#include "core/ui/toast_host.h"
#include "dashboard/expiry_alert_memory.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/integrity_check.h"
#include "data/settings_repository.h"
#include "phone_server/lan_server_control.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/ui/phone_connection_section.h"
#include "platform/system_appearance.h"
#include "platform/ui/qt_window_control.h"
#include "platform/ui/system_alert_sound.h"
#include "printing/printer_service.h"
#include "products/product_image_service.h"
#include "settings/locale_service.h"
#include "settings/ui/settings_sections.h"
#include "users/audit_service.h"
#include "users/session_service.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The one start-up read of a setting: straight from the table, not through the repository.
QCoro::Task<std::optional<QString>> readSetting(QString key)
{
    co_return co_await DatabaseService::instance().run([key](Connection& c) -> std::optional<QString> {
        QueryOptions options;
        options.columns = {u"value"_s};
        options.where = u"key = ?"_s;
        options.args = {key};
        options.limit = 1;
        Result result = c.selectFrom(u"app_settings"_s, options);
        if (!result.next()) {
            return std::nullopt;
        }
        return result.row().optionalText(0);
    });
}

// Runs the service's init, then registers it for the program's life: the next service is
// built only after this one is ready.
template <typename T> QCoro::Task<> registerService(std::shared_ptr<T> service)
{
    co_await service->init();
    services().registerPermanent(std::move(service));
}

} // namespace

QCoro::Task<ThemeBrightness> readSavedThemeMode()
{
    const std::optional<QString> value = co_await readSetting(u"theme_mode"_s);
    if (value == u"system"_s) {
        co_return systemPrefersDarkTheme() ? ThemeBrightness::dark : ThemeBrightness::light;
    }
    co_return value == u"dark"_s ? ThemeBrightness::dark : ThemeBrightness::light;
}

QCoro::Task<QString> readSavedLocale()
{
    const std::optional<QString> value = co_await readSetting(u"locale"_s);
    co_return value ? normalizeLanguage(*value) : u"en"_s;
}

QCoro::Task<SavedAppearance> startServices()
{
    services().registerPermanent(std::make_shared<ChangeEventBus>());
    co_await DatabaseService::instance().database();
    co_await loadMoneySettings();
    SavedAppearance appearance;
    appearance.themeMode = co_await readSavedThemeMode();
    appearance.language = co_await readSavedLocale();

    co_await registerService(std::make_shared<ProductImageService>());
    co_await registerService(std::make_shared<SessionService>());
    co_await registerService(std::make_shared<AuditService>());
    co_await registerService(std::make_shared<ScannerInputService>());
    co_await registerService(std::make_shared<PrinterService>());
    co_await registerService(std::make_shared<BackupService>());
    co_await registerService(std::make_shared<LocaleService>());
    co_await registerService(std::make_shared<BusinessModeService>());
    // For the whole run, so that each sign-in sees the dashboard's expiry alert at most once.
    services().registerPermanent(std::make_shared<ExpiryAlertMemory>());
    co_await registerService(std::make_shared<IncomingCallService>());
    co_await registerService(std::make_shared<LanServerService>());
    // What the settings screen drives the phone server through, for as long as the server lives.
    services().registerPermanent(std::make_shared<LanServerControl>(services().get<LanServerService>()));
    // Last: it reacts to bill requests with the session, the printer and the business mode above.
    co_await registerService(std::make_shared<BillRequestAlertService>(std::make_shared<SystemAlertSound>()));
    co_return appearance;
}

QCoro::Task<> startProgram(QMainWindow* window)
{
    QPointer<QMainWindow> guardWindow(window);
    QString reason;
    try {
        const SavedAppearance appearance = co_await startServices();
        if (!guardWindow) {
            co_return;
        }
        services().registerPermanent<DialogService>(std::make_shared<QtDialogService>());
        CafeDialogs::setAskCancelReason([] { return askCancelReason(); });
        CafeDialogs::setUnsavedCartDialog([](int lineCount) { return unsavedCartDialog(lineCount); });
        setPhoneConnectionSection(&PhoneConnectionSection::create);
        // After every service, so that calls pop up over every screen.
        co_await registerService(std::make_shared<IncomingCallController>(
            std::make_shared<SystemAlertSound>(), std::make_shared<QtWindowControl>(guardWindow),
            std::make_shared<QtIncomingCallPopupHost>(guardWindow)));
        auto root
            = std::make_shared<RootApplication>(*guardWindow, appearance.themeMode, appearance.language);
        services().registerPermanent(root);
        root->start();
        // After the window is up and on a connection of its own: a large file takes a while to
        // read through, and nothing of the start should wait for it.
        runDetached(u"warnWhenDatabaseDamaged"_s,
            warnWhenDatabaseDamaged(DatabaseService::instance().databasePath()));
        co_return;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    qCritical().noquote() << u"Start-up failed: "_s + reason;
    QMessageBox::critical(
        guardWindow, u"ZAVOD POS"_s, u"ZAVOD POS could not start, so it has to close.\n\n"_s + reason);
    // Queued, so that it also ends the program when the failure comes before the event loop runs.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void shutdownProgram()
{
    if (RootApplication* root = services().find<RootApplication>()) {
        root->closeScreens();
    }
    services().shutdown();
    // The start-up check of the file reads it on a connection of its own; the program's connection
    // must close last, or the "-wal" and "-shm" files would outlive the program.
    QThreadPool::globalInstance()->waitForDone();
    DatabaseService::instance().shutdown();
}

void launchProgram(QMainWindow& window)
{
    // Before any theme of ours replaces the platform's colours.
    systemPrefersDarkTheme();
    configureWindow(window);
    ToastHost::install(window);
    quitOnTerminationSignals();
    // The window is the context: a window that is gone has nothing left to shut down for.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [] { shutdownProgram(); });
    QTimer::singleShot(0, &window, [&window] { showAndFocusWindow(window); });
    runDetached(u"startProgram"_s, startProgram(&window));
}

} // namespace zavod

/*
 * Builds the services the backup screen looks up, then opens the page in a window for each test.
 * The controller is held by the fixture and the page refers to it, so the window and page must go
 * before the controller does, both in TearDown and on each new openPage.
 */
#include "backup_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "support/test_accounts.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void BackupUiTest::SetUp()
{
    RestoreTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The raw pointers give tests access to the concrete test doubles, while the registry receives
    // the shared ones.
    notifications = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto scripted = std::make_shared<ScriptedDialogService>();
    dialogs = scripted.get();
    services().registerPermanent<DialogService>(scripted);
    auto backups = std::make_shared<BackupService>();
    registered = backups.get();
    services().registerPermanent(backups);
    // Registered only when the base fixture has not already done so.
    if (!services().find<ScannerInputService>()) {
        services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    m_router = std::make_shared<Router>(QList<RouteDefinition>{
        RouteDefinition{u"/login"_s, false, 0, {}},
        RouteDefinition{u"/backup"_s, true, 0, {}},
    });
    services().registerPermanent(m_router);
    createUser(u"mona"_s, UserRole::manager);
    signIn(u"admin"_s);
    useLook(ThemeBrightness::light, u"en"_s);
}

void BackupUiTest::TearDown()
{
    m_window.reset();
    page = nullptr;
    controller.reset();
    useLook(ThemeBrightness::light, u"en"_s);
    m_router.reset();
    RestoreTest::TearDown();
}

void BackupUiTest::signIn(const QString& username)
{
    await(session().logout());
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kTestPassword;
    await(signInKnown(session(), username, password));
}

BackupPage* BackupUiTest::openPage(QSize size)
{
    // Removes the old page before the controller it refers to is replaced on the next line.
    m_window.reset();
    controller = std::make_unique<BackupController>();
    controller->open();
    settle();
    m_window.emplace(size);
    page = new BackupPage(*controller);
    m_window->show(page);
    drainEvents();
    return page;
}

void BackupUiTest::settle()
{
    deliverEvents();
    // With no controller yet there is nothing to wait for. Events are delivered first so that a
    // reload they set off can raise the flag before it is read.
    waitFor([this] { return !controller || !controller->listLoading.value(); });
    drainEvents();
}

} // namespace zavod::test

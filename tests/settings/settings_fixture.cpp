#include "settings_fixture.h"

#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "printing/printer_service.h"
#include "settings/locale_service.h"
#include "support/test_accounts.h"

namespace zavod::test {

void SettingsTest::SetUp()
{
    UsersTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // A plain pointer for the tests to look through; the shared pointer given to the registry
    // keeps the object alive.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogs.get();
    services().registerPermanent<DialogService>(dialogs);
    auto theme = std::make_shared<RecordingThemeSwitch>();
    m_theme = theme.get();
    services().registerPermanent<ThemeSwitch>(theme);

    m_spooler = std::make_shared<FakeSpooler>();
    m_spooler->setPrinters({QStringLiteral("Kitchen"), QStringLiteral("Front desk")});
    auto printer = std::make_shared<PrinterService>(spoolerForPrinting());
    await(printer->init());
    services().registerPermanent(printer);
    auto locale = std::make_shared<LocaleService>();
    await(locale->init());
    services().registerPermanent(locale);
    auto mode = std::make_shared<BusinessModeService>();
    await(mode->init());
    services().registerPermanent(mode);

    m_controller = std::make_unique<SettingsController>();
}

void SettingsTest::TearDown()
{
    // The controller goes while the services it works with are still there.
    m_controller.reset();
    m_sink = nullptr;
    m_dialogs = nullptr;
    m_theme = nullptr;
    UsersTest::TearDown();
    // Money format and language belong to the whole process, so a change would leak into the next
    // test.
    setCurrentMoneySettings(MoneySettings{});
    AppTranslations::instance().setCurrentLanguage(QStringLiteral("en"));
}

User SettingsTest::signInAsOwner()
{
    return await(signInKnown(session(), QStringLiteral("admin"), initialOwnerPassword()));
}

User SettingsTest::signInAsCashier()
{
    createUser(QStringLiteral("cathy"), UserRole::cashier, kPassword);
    return await(signInKnown(session(), QStringLiteral("cathy"), kPassword));
}

void SettingsTest::openAndLoad()
{
    controller().open();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

void SettingsTest::settle()
{
    deliverEvents();
}

QHash<QString, QString> SettingsTest::storedSettings()
{
    return await(SettingsRepository().getAll());
}

void SettingsTest::store(const SettingValues& values)
{
    // The lambda takes a copy of the values, so it does not depend on the caller's list.
    await(DatabaseService::instance().transaction([values](Connection& tx) {
        SettingsRepository::setMany(tx, values, Actor{}, QStringLiteral("2026-01-01T00:00:00.000Z"));
    }));
}

Notification SettingsTest::lastNotification() const
{
    // With nothing shown, a blank notification makes comparisons fail instead of calling last() on
    // an empty list.
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

} // namespace zavod::test

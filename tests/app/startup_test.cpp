/*
 * Runs the start-up sequence against a fresh home folder and checks what it registers, in which
 * order, and which theme and language it hands back. Settings are written straight into the
 * database before the code under test reads them, so each case controls exactly what start-up
 * finds. One test makes the database impossible to open, to show how far the sequence gets before
 * it fails.
 */
#include "app/startup.h"
#include "backup/backup_service.h"
#include "cafe/bill_request_alert_service.h"
#include "cafe/incoming_call_service.h"
#include "core/change_event_bus.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "dashboard/expiry_alert_memory.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "phone_server/lan_server_control.h"
#include "phone_server/lan_server_service.h"
#include "platform/system_appearance.h"
#include "printing/printer_service.h"
#include "products/product_image_service.h"
#include "settings/locale_service.h"
#include "support/test_environment.h"
#include "users/audit_service.h"
#include "users/session_service.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class StartupTest : public test::TempHomeTest {
protected:
    // Writes `value` under `key` before start-up reads it (nullopt removes the row).
    void storeSetting(const QString& key, const std::optional<QString>& value)
    {
        // Deleting first means the key never has two rows, whatever an earlier call stored. The
        // lambda takes copies of `key` and `value`, so it does not depend on the caller's
        // arguments.
        test::await(DatabaseService::instance().run([key, value](Connection& c) {
            c.execute(u"DELETE FROM app_settings WHERE key = ?"_s, {key});
            if (value) {
                c.insert(
                    u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, *value}, {u"updated_at"_s, nowIso()}});
            }
        }));
    }
};

TEST_F(StartupTest, RegistersTheBusThenEachServiceInOrder)
{
    const SavedAppearance appearance = test::await(startServices());
    const std::vector<std::type_index> expected{
        typeid(ChangeEventBus),
        typeid(ProductImageService),
        typeid(SessionService),
        typeid(AuditService),
        typeid(ScannerInputService),
        typeid(PrinterService),
        typeid(BackupService),
        typeid(LocaleService),
        typeid(BusinessModeService),
        typeid(ExpiryAlertMemory),
        typeid(IncomingCallService),
        typeid(LanServerService),
        typeid(LanServerControl),
        typeid(BillRequestAlertService),
    };
    // Compares the whole list, so an extra, missing or moved service fails the test. A new service
    // has to be added above at its place in the sequence.
    EXPECT_EQ(services().registrationOrder(), expected);
    EXPECT_TRUE(services().get<BillRequestAlertService>().isSubscribed());
    // The phone server runs in the café mode a new till starts in, and the screens find it by
    // the status they read.
    ASSERT_NE(lanServerServiceOrNull(), nullptr);
    // The lookup by the `LanServerStatus` base must give the same object as the service itself.
    EXPECT_EQ(services().find<LanServerStatus>(), lanServerServiceOrNull());
    EXPECT_EQ(lanServerServiceOrNull()->serverState.value(), LanServerState::running);
    EXPECT_EQ(appearance.themeMode, ThemeBrightness::light);
    EXPECT_EQ(appearance.language, u"en"_s);
    EXPECT_EQ(services().get<BusinessModeService>().mode.value(), u"cafe"_s);
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedStopsAfterTheBus)
{
    // A regular file where the folder of the database should be.
    const QString blocker = homePath() + u"/not-a-folder"_s;
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path that leads through a regular file cannot be opened by any user, whereas a folder
    // without write permission would not stop root.
    DatabaseService::instance().setDatabasePathForTests(blocker + u"/pos.db"_s);

    EXPECT_ANY_THROW(test::await(startServices()));
    // The bus alone is left, so the database is opened before the second service is registered.
    const std::vector<std::type_index> expected{typeid(ChangeEventBus)};
    EXPECT_EQ(services().registrationOrder(), expected);
}

TEST_F(StartupTest, SavedThemeModeIsDarkOnlyForExactlyDarkOrADarkDesktop)
{
    // Taken from the desktop the test runs on, so the "system" case holds on light and dark ones
    // alike.
    const ThemeBrightness desktop = systemPrefersDarkTheme() ? ThemeBrightness::dark : ThemeBrightness::light;
    // The match is exact and case-sensitive: "System" and "Dark" are unknown values and give
    // light, just as a missing row does.
    const std::pair<std::optional<QString>, ThemeBrightness> cases[] = {
        {std::nullopt, ThemeBrightness::light},
        {u"dark"_s, ThemeBrightness::dark},
        {u"system"_s, desktop},
        {u"System"_s, ThemeBrightness::light},
        {u"Dark"_s, ThemeBrightness::light},
        {u"light"_s, ThemeBrightness::light},
    };
    // Each round replaces the row of the one before, so the order of the cases does not matter.
    for (const auto& [value, expected] : cases) {
        storeSetting(u"theme_mode"_s, value);
        EXPECT_EQ(test::await(readSavedThemeMode()), expected) << value.value_or(u"<no row>"_s).toStdString();
    }
}

TEST_F(StartupTest, UnsupportedLocaleStartsInEnglishAndKeepsTheStoredValue)
{
    storeSetting(u"locale"_s, u"fr"_s);
    const SavedAppearance appearance = test::await(startServices());
    EXPECT_EQ(appearance.language, u"en"_s);
    EXPECT_EQ(services().get<LocaleService>().languageCode.value(), u"en"_s);
    // The fallback applies only to the running program; the row still says "fr" after start-up.
    EXPECT_EQ(test::await(SettingsRepository().get(u"locale"_s)), u"fr"_s);

    storeSetting(u"locale"_s, u"ar"_s);
    // Only the reader is called from here on, since the services are already registered.
    EXPECT_EQ(test::await(readSavedLocale()), u"ar"_s);
    storeSetting(u"locale"_s, std::nullopt);
    EXPECT_EQ(test::await(readSavedLocale()), u"en"_s);
}

} // namespace
} // namespace zavod

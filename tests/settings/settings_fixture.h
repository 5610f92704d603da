#pragma once

#include "core/theme_switch.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "settings/settings_controller.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/users_fixture.h"
#include "support/wait_for.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace zavod::test {

// The theme switch of a window, recording each mode it is asked for.
class RecordingThemeSwitch final : public ThemeSwitch {
public:
    void switchThemeMode(ThemeMode mode) override { modes.append(mode); }
    QList<ThemeMode> modes;
};

// A fresh pos.db with the services the settings screen uses as start-up registers them (the
// printer service on a fake spooler with the printers "Kitchen" and "Front desk"), a recording
// notification sink, a scripted dialog service, a recording theme switch, and a settings
// controller that is not yet open.
class SettingsTest : public UsersTest {
public:
    static inline const QString kPassword = QStringLiteral("secret1");

    void SetUp() override;
    void TearDown() override;

    User signInAsOwner();
    User signInAsCashier();

    SettingsController& controller() { return *m_controller; }
    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the settings event of a save reach the controller and its reload finish.
    void settle();

    // Every app_settings row, key to value.
    QHash<QString, QString> storedSettings();
    void store(const SettingValues& values);

    QList<Notification> notifications() const { return m_sink->shown; }
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }
    ScriptedDialogService& dialogs() { return *m_dialogs; }
    FakeSpooler& spooler() { return *m_spooler; }
    RecordingThemeSwitch& themeSwitch() { return *m_theme; }

protected:
    // The spooler the printer service prints through; the fake by default.
    virtual std::shared_ptr<Spooler> spoolerForPrinting() { return m_spooler; }

private:
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
    RecordingThemeSwitch* m_theme = nullptr;
    std::shared_ptr<FakeSpooler> m_spooler;
    std::unique_ptr<SettingsController> m_controller;
};

} // namespace zavod::test

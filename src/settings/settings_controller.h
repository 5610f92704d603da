#pragma once

#include "core/change_reloader.h"
#include "core/theme_switch.h"
#include "data/business_mode_service.h"
#include "data/settings_repository.h"
#include "platform/elevated_shell.h"
#include "printing/printer_config.h"
#include "settings/phone_server_control.h"
#include "settings/settings_rules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zavod {

// Which of the two logo settings a picker edits.
enum class LogoTarget { store, receipt };

// The state and actions of the settings screen: the edited value of every setting it shows,
// loaded from app_settings with a default for each missing key, and one save per section (a
// permission check, the section's validation, one `SettingsRepository::setMany`, the section's
// after-save effect). Follows the settings and users events, its own saves included, so stored
// values replace the edits after every save. Created when the screen opens, closed when it
// leaves. UI thread only.
class SettingsController : public QObject {
    Q_OBJECT
public:
    using ValueBuilder = std::function<SettingValues()>;
    // A message stops the save.
    using Validator = std::function<std::optional<QString>()>;
    using AfterSave = std::function<QCoro::Task<>()>;

    explicit SettingsController(QObject* parent = nullptr);
    ~SettingsController() override;

    // Follows the settings and users events, then loads every field.
    void open();
    // Cancels the subscription and empties the text fields.
    void close();

    QProperty<bool> loading{false};
    QProperty<bool> saving{false};
    QProperty<bool> testPrinting{false};
    QProperty<SettingsSection> section{SettingsSection::store};
    QProperty<QStringList> printers;
    QProperty<bool> printersLoading{false};
    // Whether the signed-in user may change settings, following the session.
    QProperty<bool> canManageSettings{false};

    QProperty<QString> storeName;
    QProperty<QString> storeAddress;
    QProperty<QString> storePhone;
    QProperty<QString> storeLogoPath;

    QProperty<QString> receiptHeader;
    QProperty<QString> receiptFooter;
    QProperty<bool> receiptShowLogo{true};
    QProperty<bool> receiptShowBarcode{true};
    QProperty<QString> receiptLogoPath;
    QProperty<int> receiptLogoSize{150}; // always 100..200
    QProperty<QString> paperWidth{QStringLiteral("80")}; // "58" or "80"

    // Edit the currency through the setters below, which raise the revision.
    QProperty<QString> currencySymbol;
    QProperty<int> currencyDecimals{2}; // 0..4
    QProperty<bool> currencySymbolAfter{false};
    QProperty<int> currencyRevision{0};

    QProperty<CheckoutMode> checkoutMode{CheckoutMode::direct};
    QProperty<bool> openDrawerOnSale{true};
    QProperty<bool> autoPrintReceipt{true};
    QProperty<QString> loyaltyRate;
    QProperty<bool> allowNegativeStock{false};

    QProperty<PrinterMode> printerMode{PrinterMode::usb};
    QProperty<QString> printerName;
    QProperty<QString> printerIp;
    QProperty<QString> printerPort;
    QProperty<bool> receiptAutoCut{true};

    QProperty<ThemeMode> themeMode{ThemeMode::light};
    QProperty<QString> language{QStringLiteral("en")};

    QProperty<QString> businessMode{QStringLiteral("cafe")};
    QProperty<QString> defaultOrderType{QStringLiteral("takeaway")};
    QProperty<bool> printBillOnRequest{false};
    QProperty<bool> lanServerEnabled{true};
    QProperty<QString> lanServerPort;
    // The paired caller-ID phones of the phone-connection card, loaded when the café section
    // opens and after each unpair.
    QProperty<QList<PairedPhone>> pairedPhones;

    // Every field from one read of app_settings, under the busy flag `loading`; a failure is
    // shown under "Settings" and leaves the fields as they were.
    QCoro::Task<> reload();
    // Every field from one read of app_settings; a failure reaches the caller.
    QCoro::Task<> loadSettings();
    // The fields as `settings` (the whole table) gives them, with a default for each missing key.
    void applySettings(const QHash<QString, QString>& settings);

    // Shows `next`; the printer section reads the installed printers when none are listed yet,
    // the café section the paired phones.
    void selectSection(SettingsSection next);
    // The phone server's paired caller-ID phones into `pairedPhones`; without a phone server, or
    // when the read fails, the list stays as it was.
    QCoro::Task<> loadLanSessions();

    // The phone-connection card's actions. Restart and the firewall check no permission: the
    // card is shown only to those who may change settings.
    QCoro::Task<> restartLanServer();
    // Asks the system to let the phones through its firewall and tells the outcome.
    void allowFirewall();
    // The ports the firewall rules open: the running listener's port, else the port field read as
    // a whole number 1..65535, else 8787; and the relay's port, 3478 without a phone server.
    int firewallServerPort() const;
    int firewallRelayPort() const;
    QCoro::Task<> newPairingCode();
    QCoro::Task<> unpairCallerPhone(PairedPhone phone);
    // The shell the firewall rules go through; the system's until set.
    void setElevatedShell(std::shared_ptr<ElevatedShell> shell) { m_shell = std::move(shell); }

    // True with manageSettings; otherwise the error notification "no permission" under `title`.
    bool canEditSettings(const QString& title);
    // The one save path of the sections: the permission, then under `guard` (busy flag `saving`)
    // the validation, one `setMany` of the built values and the after-save action, then the
    // "saved" notification. True when the values were written and the action ended well.
    QCoro::Task<bool> saveSection(
        QString title, ValueBuilder values, Validator validate = {}, AfterSave afterSave = {});
    QCoro::Task<bool> saveStore();
    QCoro::Task<bool> saveCafe();
    QCoro::Task<bool> saveReceipt();
    QCoro::Task<bool> saveCurrency();
    QCoro::Task<bool> savePos();
    QCoro::Task<bool> savePrinter();
    QCoro::Task<bool> saveTheme();

    // What each section writes, keys in the order they are written.
    SettingValues storeValues() const;
    SettingValues cafeValues() const;
    SettingValues receiptValues() const;
    SettingValues currencyValues() const;
    SettingValues posValues() const;
    SettingValues printerValues() const;
    SettingValues themeValues() const;

    // The first printer rule that fails, as its message; nothing when the printer may be used.
    std::optional<QString> validatePrinter() const;

    // Stores and switches the interface language at once ("en" for an unknown code); the
    // language already shown does nothing.
    QCoro::Task<> switchLanguage(QString code);
    // Saves the printer section as its save would, then prints a test page. True when sent.
    QCoro::Task<bool> testPrint();
    // The installed printers, sorted; a saved printer that is not installed is listed first.
    QCoro::Task<> refreshPrinters();
    // Asks for an image file; a chosen file's path becomes the logo, stored only on save.
    QCoro::Task<> pickLogo(LogoTarget target);
    void clearLogo(LogoTarget target);
    // A slider position or a preset, snapped to the nearest 10 within 100..200.
    void setReceiptLogoSize(double size);

    void setCurrencySymbol(const QString& symbol);
    void setCurrencyDecimals(int decimals);
    void setCurrencySymbolAfter(bool after);
    void applyCurrencyPreset(CurrencyPreset preset);
    // The section's edited currency, for its chips and preview.
    CurrencyChoice currencyChoice() const;

private:
    // The validation, the write and the after-save action of one save; false when refused.
    QCoro::Task<bool> writeSection(
        QString title, ValueBuilder values, Validator validate, AfterSave afterSave);
    QProperty<QString>& logoField(LogoTarget target);
    QCoro::Task<> savePrinterKeys();
    void bumpCurrencyRevision();

    QCoro::Task<> unpairAndReload(PairedPhone phone);

    SettingsRepository m_settings;
    ChangeReloader m_changes;
    std::shared_ptr<ElevatedShell> m_shell;
};

} // namespace zavod

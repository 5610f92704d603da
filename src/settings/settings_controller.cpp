/*
 * Turns the stored settings table into editable fields and writes them back one section at a time.
 * Reading goes from open or a change event through loadSettings to applySettings, which replaces
 * the fields in one step. Writing goes from a section's save method through saveSection, which
 * checks the permission, to writeSection, which validates, stores and runs the follow-up action.
 * The printer test and the language switch take their own paths but keep the same permission check
 * and the same guard around failures. Nearly all the work is asynchronous, so the coroutines copy
 * what they need before a wait and check that the controller still exists before touching its
 * fields again.
 */
#include "settings/settings_controller.h"

#include "core/async.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "printing/printer_service.h"
#include "settings/lan_firewall.h"
#include "settings/locale_service.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The stored form of a flag. The loader compares "currency_symbol_after" with exactly "1", so
// another spelling written here would read back as false.
QString flagText(bool on)
{
    return on ? u"1"_s : u"0"_s;
}

// A stored text, or `fallback` when the key has no row.
QString storedOr(const QHash<QString, QString>& settings, const QString& key, const QString& fallback)
{
    // The fallback stands in for a missing row alone; a row holding an empty text is returned as
    // that empty text.
    const auto found = settings.constFind(key);
    return found == settings.constEnd() ? fallback : *found;
}

// Keeps a missing row (no value) apart from a row with an empty text, so the parse functions that
// take the result can tell the two cases apart.
std::optional<QString> stored(const QHash<QString, QString>& settings, const QString& key)
{
    const auto found = settings.constFind(key);
    return found == settings.constEnd() ? std::nullopt : std::optional(*found);
}

// The fallback applies when the row is missing. Any text that is present goes to `isTrue`, so a
// flag with the fallback true can still be stored as off.
bool storedFlag(const QHash<QString, QString>& settings, const QString& key, bool fallback)
{
    const std::optional<QString> value = stored(settings, key);
    return value ? SettingsRepository::isTrue(value) : fallback;
}

// Writes the lower-case words that applySettings compares with when it reads "printer_mode" back.
QString printerModeStored(PrinterMode mode)
{
    return mode == PrinterMode::lan ? u"lan"_s : u"usb"_s;
}

// The registered printer service's configuration reload; nothing to reload without one.
QCoro::Task<> reloadPrinterConfig()
{
    if (PrinterService* printer = findPrinterService()) {
        co_await printer->reloadConfig();
    }
}

// Has nothing to wait for, but is a coroutine so that it fits the after-save action of saveTheme.
// Without a registered theme switch it does nothing and the save still counts as done.
QCoro::Task<> switchTheme(ThemeMode mode)
{
    if (ThemeSwitch* theme = services().find<ThemeSwitch>()) {
        theme->switchThemeMode(mode);
    }
    co_return;
}

// For actions that make no sense without a printer service. Its callers run inside guard, so the
// exception ends the action as a failure there, whereas reloadPrinterConfig passes quietly over a
// missing service.
PrinterService& requirePrinterService()
{
    PrinterService* printer = findPrinterService();
    if (!printer) {
        throw std::logic_error("no printer service is registered");
    }
    return *printer;
}

} // namespace

SettingsController::SettingsController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageSettings, Permission::manageSettings);
}

SettingsController::~SettingsController() = default;

void SettingsController::open()
{
    // Subscribes before the first read starts, so a change made while that read is running is
    // followed too. These reloads call loadSettings directly and therefore leave the `loading`
    // flag alone.
    m_changes.follow(this, {DataDomain::settings, DataDomain::users}, u"SettingsController.loadSettings"_s,
        [this] { return loadSettings(); });
    // Runs detached: open returns without waiting for the read, and until it ends the fields hold
    // their earlier values.
    runDetached(u"SettingsController.reload"_s, reload());
}

void SettingsController::close()
{
    // Following stops before the fields are emptied, so a later change event does not start a
    // reload that fills them again. The logo paths, the printer name and the non-text fields keep
    // their values.
    m_changes.stop();
    for (QProperty<QString>* field : {&storeName, &storeAddress, &storePhone, &receiptHeader, &receiptFooter,
             &currencySymbol, &loyaltyRate, &printerIp, &printerPort, &lanServerPort}) {
        *field = QString();
    }
}

QCoro::Task<> SettingsController::reload()
{
    co_await guard(
        this, [this] { return loadSettings(); }, trKey(u"settings.notify.title"_s), &loading);
}

QCoro::Task<> SettingsController::loadSettings()
{
    // The controller may be destroyed while the table is being read. The guarded pointer and the
    // local repository copy let the coroutine resume and end without touching a dead object.
    QPointer<SettingsController> self(this);
    const SettingsRepository settings = m_settings;
    const QHash<QString, QString> all = co_await settings.getAll();
    if (!stillAlive(self)) {
        co_return;
    }
    applySettings(all);
    // The paired phones do not come from the settings table, so they are read again here, and just
    // while the section that shows them is open.
    if (section.value() == SettingsSection::cafe) {
        co_await loadLanSessions();
    }
}

// Contains no wait, so all fields come from the same read of the table. Edits that were not saved
// are overwritten, also when the reload was caused by a change to some other setting.
void SettingsController::applySettings(const QHash<QString, QString>& s)
{
    storeName = storedOr(s, u"store_name"_s, {});
    storeAddress = storedOr(s, u"store_address"_s, {});
    storePhone = storedOr(s, u"store_phone"_s, {});
    storeLogoPath = storedOr(s, u"store_logo_path"_s, {});

    receiptHeader = storedOr(s, u"receipt_header"_s, {});
    receiptFooter = storedOr(s, u"receipt_footer"_s, {});
    receiptShowLogo = storedFlag(s, u"receipt_show_logo"_s, true);
    receiptShowBarcode = storedFlag(s, u"receipt_show_barcode"_s, true);
    receiptLogoPath = storedOr(s, u"receipt_logo_path"_s, {});
    receiptLogoSize = parseReceiptLogoSize(stored(s, u"receipt_logo_size"_s));
    paperWidth = parsePaperWidth(stored(s, u"paper_width"_s));

    currencySymbol = storedOr(s, u"currency_symbol"_s, u"$"_s);
    // An out-of-range number falls back to 2 instead of being moved to the nearest limit: a stored
    // "5" gives 2, not 4, while "0" is kept as 0.
    const std::optional<qint64> decimals
        = parseWholeNumber(storedOr(s, u"currency_decimal_places"_s, u"2"_s));
    currencyDecimals = decimals && *decimals >= 0 && *decimals <= 4 ? static_cast<int>(*decimals) : 2;
    currencySymbolAfter = stored(s, u"currency_symbol_after"_s) == u"1"_s;
    // Raised after the symbol, the decimals and the position are all set, so whoever reacts to the
    // revision reads a matching set.
    bumpCurrencyRevision();

    checkoutMode = parseCheckoutMode(stored(s, u"checkout_mode"_s));
    openDrawerOnSale = storedFlag(s, u"open_drawer_on_sale"_s, true);
    autoPrintReceipt = storedFlag(s, u"auto_print_receipt"_s, true);
    loyaltyRate = storedOr(s, u"loyalty_points_per_currency"_s, u"0"_s);
    allowNegativeStock = storedFlag(s, u"allow_negative_stock"_s, false);

    // Case is ignored, so "LAN" selects the network printer; any other text, an unknown word
    // included, means USB.
    printerMode = storedOr(s, u"printer_mode"_s, u"usb"_s).toLower() == u"lan"_s ? PrinterMode::lan
                                                                                 : PrinterMode::usb;
    printerName = storedOr(s, u"printer_name"_s, {});
    printerIp = storedOr(s, u"printer_ip"_s, {});
    printerPort = storedOr(s, u"printer_port"_s, u"9100"_s);
    receiptAutoCut = storedFlag(s, u"receipt_auto_cut"_s, true);

    themeMode = parseThemeMode(stored(s, u"theme_mode"_s));
    // The language is taken from the running locale service and not from the table just read, so
    // the field shows what the interface is really using.
    const LocaleService* locale = services().find<LocaleService>();
    language = locale ? normalizeLanguage(locale->languageCode.value()) : u"en"_s;

    businessMode = parseBusinessMode(stored(s, u"business_mode"_s));
    defaultOrderType = parseDefaultOrderType(stored(s, u"default_order_type"_s));
    printBillOnRequest = storedFlag(s, u"print_bill_on_request"_s, false);
    lanServerEnabled = storedFlag(s, u"lan_server_enabled"_s, true);
    lanServerPort = storedOr(s, u"lan_server_port"_s, u"8787"_s);
}

void SettingsController::selectSection(SettingsSection next)
{
    // Set before the loads start, because loadSettings looks at the current section to decide
    // whether the paired phones are needed.
    section = next;
    // Listing printers is skipped once a list is there, so returning to the section keeps the
    // earlier list. The paired phones below are read anew at each selection.
    if (next == SettingsSection::printer && printers.value().isEmpty()) {
        runDetached(u"SettingsController.refreshPrinters"_s, refreshPrinters());
    }
    if (next == SettingsSection::cafe) {
        runDetached(u"SettingsController.loadLanSessions"_s, loadLanSessions());
    }
}

QCoro::Task<> SettingsController::loadLanSessions()
{
    PhoneServerControl* control = phoneServerControlOrNull();
    if (!control) {
        co_return;
    }
    // The result is stored if the controller is still there after the wait; otherwise it is
    // dropped.
    QPointer<SettingsController> self(this);
    try {
        QList<PairedPhone> phones = co_await control->pairedCallerPhones();
        if (self) {
            pairedPhones = std::move(phones);
        }
    } catch (...) {
        // The list the card shows stays as it was; the next open reads it again.
    }
}

QCoro::Task<> SettingsController::restartLanServer()
{
    PhoneServerControl* control = phoneServerControlOrNull();
    if (!control) {
        co_return;
    }
    co_await guard(
        this, [control] { return control->restart(); }, trKey(u"settings.cafe.notifyTitle"_s));
}

// The listener's real port wins over the field, which may hold an edit that is not saved or not
// yet in use. With no listener, a field of "9000" gives 9000, and "70000" is out of range and
// gives 8787.
int SettingsController::firewallServerPort() const
{
    if (const PhoneServerControl* control = phoneServerControlOrNull()) {
        if (const std::optional<int> listening = control->listenerPort()) {
            return *listening;
        }
    }
    const std::optional<qint64> typed = parseWholeNumber(lanServerPort.value().trimmed());
    return typed && *typed >= 1 && *typed <= 65535 ? static_cast<int>(*typed) : 8787;
}

int SettingsController::firewallRelayPort() const
{
    const PhoneServerControl* control = phoneServerControlOrNull();
    return control ? control->relayPort() : 3478;
}

void SettingsController::allowFirewall()
{
    // Created on first use, so a shell given earlier through setElevatedShell is kept and the
    // system's one is never asked for. Once set, it serves later calls as well.
    if (!m_shell) {
        m_shell = systemElevatedShell();
    }
    const QString title = trKey(u"settings.cafe.notifyTitle"_s);
    if (allowLanThroughFirewall(*m_shell, firewallServerPort(), firewallRelayPort())) {
        notifyInfo(title, trKey(u"settings.cafe.firewallRequested"_s));
    } else {
        notifyError(title, trKey(u"settings.cafe.firewallFailed"_s));
    }
}

QCoro::Task<> SettingsController::newPairingCode()
{
    PhoneServerControl* control = phoneServerControlOrNull();
    const QString title = trKey(u"settings.cafe.notifyTitle"_s);
    // The order matters: without a phone server the method ends silently, and the "no permission"
    // message appears only when there is something to act on.
    if (!control || !canEditSettings(title)) {
        co_return;
    }
    co_await guard(
        this, [control] { return control->regeneratePairingCode(); }, title);
}

QCoro::Task<> SettingsController::unpairCallerPhone(PairedPhone phone)
{
    const QString title = trKey(u"settings.cafe.notifyTitle"_s);
    if (!phoneServerControlOrNull() || !canEditSettings(title)) {
        co_return;
    }
    // The phone is captured by value, as the list it came from may be replaced while the request
    // is running.
    co_await guard(
        this, [this, phone] { return unpairAndReload(phone); }, title);
}

QCoro::Task<> SettingsController::unpairAndReload(PairedPhone phone)
{
    QPointer<SettingsController> self(this);
    // Looked up again here, since the caller tested the pointer but did not pass it on.
    PhoneServerControl* control = phoneServerControlOrNull();
    if (!control) {
        co_return;
    }
    // A failure leaves this coroutine as an exception for the guard in unpairCallerPhone, so
    // neither the reload nor the success message below is reached.
    co_await control->unpairCallerSession(phone.sessionId);
    if (!self) {
        co_return;
    }
    // This read swallows its own failures, so the success message still follows when the phone was
    // unpaired but the list could not be refreshed. After this wait only the parameter is used, so
    // no second check of the controller is needed.
    co_await loadLanSessions();
    notifySuccess(trKey(u"settings.cafe.notifyTitle"_s),
        trKey(u"settings.cafe.unpaired"_s, {{u"name"_s, phone.deviceName.value_or(u"—"_s)}}));
}

bool SettingsController::canEditSettings(const QString& title)
{
    // A missing session service is treated like a missing permission: the edit is refused and the
    // message shown.
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageSettings)) {
        return true;
    }
    notifyError(title, trKey(u"settings.notify.noPermission"_s));
    return false;
}

// The result false has three sources: no permission, a refused validation, or a failure inside
// guard. Each has its own message path, so the caller need not report anything more.
QCoro::Task<bool> SettingsController::saveSection(
    QString title, ValueBuilder values, Validator validate, AfterSave afterSave)
{
    if (!canEditSettings(title)) {
        co_return false;
    }
    // The functions are captured by copy, and writeSection takes them by value, so they stay valid
    // for as long as the write is waiting.
    auto save = [this, title, values, validate, afterSave] {
        return writeSection(title, values, validate, afterSave);
    };
    // An empty result means the guarded work failed, and false means that validation refused and
    // has already shown its message. Both become false here, so "saved" is not announced for
    // either.
    const std::optional<bool> written = co_await guard(this, save, title, &saving);
    if (!written.value_or(false)) {
        co_return false;
    }
    notifySuccess(trKey(u"settings.notify.title"_s), trKey(u"settings.saved"_s, {{u"section"_s, title}}));
    co_return true;
}

QCoro::Task<bool> SettingsController::writeSection(
    QString title, ValueBuilder values, Validator validate, AfterSave afterSave)
{
    // No wait lies between this check and the call of `values()` below, so the fields that were
    // validated are exactly the ones written.
    if (validate) {
        if (const std::optional<QString> message = validate()) {
            notifyError(title, *message);
            co_return false;
        }
    }
    // Built before the first wait: the fields are read as they stand when the save starts.
    // A copy: the write may outlive the controller.
    const SettingsRepository settings = m_settings;
    co_await settings.setMany(values());
    // Runs after the write has succeeded. If the action throws, the rows stay stored although
    // saveSection returns false, so false does not prove that nothing was written.
    if (afterSave) {
        co_await afterSave();
    }
    co_return true;
}

SettingValues SettingsController::storeValues() const
{
    return {{u"store_name"_s, storeName.value().trimmed()},
        {u"store_address"_s, storeAddress.value().trimmed()},
        {u"store_phone"_s, storePhone.value().trimmed()},
        {u"store_logo_path"_s, storeLogoPath.value().trimmed()}};
}

SettingValues SettingsController::cafeValues() const
{
    // saveCafe refuses a port that does not parse before these values are built. The fallback to
    // the trimmed text matters for a direct call, which then returns what was typed.
    const std::optional<int> port = parseCafePort(lanServerPort.value());
    return {{u"business_mode"_s, parseBusinessMode(businessMode.value())},
        {u"default_order_type"_s, parseDefaultOrderType(defaultOrderType.value())},
        {u"print_bill_on_request"_s, flagText(printBillOnRequest.value())},
        {u"lan_server_enabled"_s, flagText(lanServerEnabled.value())},
        {u"lan_server_port"_s, port ? QString::number(*port) : lanServerPort.value().trimmed()}};
}

SettingValues SettingsController::receiptValues() const
{
    // The logo size is bounded again because the property can be set without its setter: 250 is
    // written as 200. The paper width goes through its parser for the same reason.
    return {{u"receipt_header"_s, receiptHeader.value().trimmed()},
        {u"receipt_footer"_s, receiptFooter.value().trimmed()},
        {u"receipt_show_logo"_s, flagText(receiptShowLogo.value())},
        {u"receipt_show_barcode"_s, flagText(receiptShowBarcode.value())},
        {u"receipt_logo_path"_s, receiptLogoPath.value().trimmed()},
        {u"receipt_logo_size"_s, QString::number(qBound(100, receiptLogoSize.value(), 200))},
        {u"paper_width"_s, parsePaperWidth(paperWidth.value())}};
}

SettingValues SettingsController::currencyValues() const
{
    // Here an out-of-range number moves to the nearest limit, so 6 is written as 4. The loader
    // treats such a number differently and falls back to 2.
    return {{u"currency_symbol"_s, currencySymbol.value().trimmed()},
        {u"currency_decimal_places"_s, QString::number(qBound(0, currencyDecimals.value(), 4))},
        {u"currency_symbol_after"_s, flagText(currencySymbolAfter.value())}};
}

SettingValues SettingsController::posValues() const
{
    // savePos rejects a rate that cannot be parsed, so the zero is reached when these values are
    // built without that validation.
    const std::optional<double> rate = parseLoyaltyRate(loyaltyRate.value());
    return {{u"checkout_mode"_s, checkoutModeText(checkoutMode.value())},
        {u"open_drawer_on_sale"_s, flagText(openDrawerOnSale.value())},
        {u"auto_print_receipt"_s, flagText(autoPrintReceipt.value())},
        {u"loyalty_points_per_currency"_s, loyaltyRateText(rate.value_or(0.0))},
        {u"allow_negative_stock"_s, flagText(allowNegativeStock.value())}};
}

SettingValues SettingsController::printerValues() const
{
    // In USB mode validatePrinter does not look at the port, so text that is not a whole number
    // can get this far; the default port is then stored in its place.
    const std::optional<qint64> port = parseWholeNumber(printerPort.value().trimmed());
    return {{u"printer_mode"_s, printerModeStored(printerMode.value())},
        {u"printer_name"_s, printerName.value().trimmed()}, {u"printer_ip"_s, printerIp.value().trimmed()},
        {u"printer_port"_s, QString::number(port.value_or(PrinterConfig::kDefaultPort))},
        {u"receipt_auto_cut"_s, flagText(receiptAutoCut.value())}};
}

SettingValues SettingsController::themeValues() const
{
    return {{u"theme_mode"_s, themeModeText(themeMode.value())}};
}

// Checks just what the chosen mode uses. USB needs a printer name and ignores the address and
// port; LAN needs a valid IPv4 address first, then a port from 1 to 65535, and ignores the name.
std::optional<QString> SettingsController::validatePrinter() const
{
    if (printerMode.value() == PrinterMode::usb) {
        if (printerName.value().trimmed().isEmpty()) {
            return trKey(u"settings.printer.validation.selectUsb"_s);
        }
        return std::nullopt;
    }
    if (!isValidIpv4(printerIp.value().trimmed())) {
        return trKey(u"settings.printer.validation.ip"_s);
    }
    const std::optional<qint64> port = parseWholeNumber(printerPort.value().trimmed());
    if (!port || *port < 1 || *port > 65535) {
        return trKey(u"settings.printer.validation.port"_s);
    }
    return std::nullopt;
}

QCoro::Task<bool> SettingsController::saveStore()
{
    co_return co_await saveSection(
        trKey(u"settings.store.notifyTitle"_s), [this] { return storeValues(); },
        [this]() -> std::optional<QString> {
            // Trimmed as in storeValues, so a name made of spaces is refused here and not stored
            // as an empty text.
            if (storeName.value().trimmed().isEmpty()) {
                return trKey(u"settings.store.validation.nameRequired"_s);
            }
            return std::nullopt;
        });
}

QCoro::Task<bool> SettingsController::saveCafe()
{
    co_return co_await saveSection(
        trKey(u"settings.cafe.notifyTitle"_s), [this] { return cafeValues(); },
        [this]() -> std::optional<QString> {
            if (!parseCafePort(lanServerPort.value())) {
                return trKey(u"settings.cafe.validation.port"_s);
            }
            return std::nullopt;
        });
}

QCoro::Task<bool> SettingsController::saveReceipt()
{
    // The receipt section has no validator, so the empty function is skipped in writeSection. The
    // printer configuration is reloaded after the rows are stored.
    co_return co_await saveSection(
        trKey(u"settings.receipt.notifyTitle"_s), [this] { return receiptValues(); }, {},
        &reloadPrinterConfig);
}

QCoro::Task<bool> SettingsController::saveCurrency()
{
    // The money settings are loaded as the after-save action, so this happens once the new symbol,
    // decimals and position are in the table.
    co_return co_await saveSection(
        trKey(u"settings.currency.notifyTitle"_s), [this] { return currencyValues(); },
        [this]() -> std::optional<QString> {
            if (currencySymbol.value().trimmed().isEmpty()) {
                return trKey(u"settings.currency.validation.symbolRequired"_s);
            }
            return std::nullopt;
        },
        [] { return loadMoneySettings(); });
}

QCoro::Task<bool> SettingsController::savePos()
{
    co_return co_await saveSection(
        trKey(u"settings.pos.notifyTitle"_s), [this] { return posValues(); },
        [this]() -> std::optional<QString> {
            if (!parseLoyaltyRate(loyaltyRate.value())) {
                return trKey(u"settings.pos.validation.loyalty"_s);
            }
            return std::nullopt;
        },
        &reloadPrinterConfig);
}

QCoro::Task<bool> SettingsController::savePrinter()
{
    co_return co_await saveSection(
        trKey(u"settings.printer.notifyTitle"_s), [this] { return printerValues(); },
        [this] { return validatePrinter(); }, &reloadPrinterConfig);
}

QCoro::Task<bool> SettingsController::saveTheme()
{
    // The mode is captured when the save begins. A change of the field during the write, by the
    // user or by a reload, does not alter which theme is switched on.
    co_return co_await saveSection(
        trKey(u"settings.theme.notifyTitle"_s), [this] { return themeValues(); }, {},
        [mode = themeMode.value()] { return switchTheme(mode); });
}

QCoro::Task<> SettingsController::switchLanguage(QString code)
{
    // Compared after normalizing, so a different spelling of the current language, or an unknown
    // code while "en" is shown, ends here without a message.
    const QString next = normalizeLanguage(code);
    if (next == language.value()) {
        co_return;
    }
    const QString title = trKey(u"settings.language.notifyTitle"_s);
    if (!canEditSettings(title)) {
        co_return;
    }
    QPointer<SettingsController> self(this);
    // Returns the service's task without being a coroutine itself, and copies the code, so it
    // depends on no field of the controller. A missing service throws as soon as guard calls it.
    auto change = [next]() -> QCoro::Task<> {
        LocaleService* locale = services().find<LocaleService>();
        if (!locale) {
            throw std::logic_error("no locale service is registered");
        }
        return locale->setLanguage(next);
    };
    if (!co_await guard(this, change, title, &saving) || !stillAlive(self)) {
        co_return;
    }
    // Set after the service has accepted the change, so a failed switch leaves the old language
    // shown.
    language = next;
    // The title in the language just chosen.
    notifySuccess(trKey(u"settings.language.notifyTitle"_s), trKey(u"settings.language.switched"_s));
}

// Reports a broken rule by throwing, unlike writeSection, which shows a message and returns false.
// This task has no result, so the exception is what tells testPrint to stop before printing.
QCoro::Task<> SettingsController::savePrinterKeys()
{
    if (const std::optional<QString> message = validatePrinter()) {
        throw ValidationException(*message);
    }
    const SettingsRepository settings = m_settings;
    // The values are built before the wait, and nothing after it uses the controller's fields.
    co_await settings.setMany(printerValues());
    co_await reloadPrinterConfig();
}

QCoro::Task<bool> SettingsController::testPrint()
{
    const QString title = trKey(u"settings.printer.notifyTitle"_s);
    if (!canEditSettings(title)) {
        co_return false;
    }
    QPointer<SettingsController> self(this);
    // The edited settings are stored and reloaded first, so the printer service has read them
    // before the test page is sent. A failure here, or a controller that is gone, means no page is
    // printed.
    if (!co_await guard(
            this, [this] { return savePrinterKeys(); }, title, &testPrinting)
        || !stillAlive(self)) {
        co_return false;
    }
    auto print = []() -> QCoro::Task<> { return requirePrinterService().printTestPage(); };
    if (!co_await guard(this, print, title, &testPrinting)) {
        co_return false;
    }
    notifySuccess(title, trKey(u"settings.printer.testSent"_s));
    co_return true;
}

QCoro::Task<> SettingsController::refreshPrinters()
{
    QPointer<SettingsController> self(this);
    auto list = []() -> QCoro::Task<QStringList> { return requirePrinterService().listInstalledPrinters(); };
    const std::optional<QStringList> names
        = co_await guard(this, list, trKey(u"settings.printer.notifyTitle"_s), &printersLoading);
    // On failure the previous list stays as it was.
    if (!names || !stillAlive(self)) {
        co_return;
    }
    QStringList shown = *names;
    const QString saved = printerName.value().trimmed();
    // Keeps the chosen printer selectable when it is switched off or removed: with "Bar" chosen
    // and "A" and "C" installed, the list is "Bar", "A", "C". The comparison is case-sensitive.
    if (!saved.isEmpty() && !shown.contains(saved)) {
        shown.prepend(saved);
    }
    printers = shown;
}

QCoro::Task<> SettingsController::pickLogo(LogoTarget target)
{
    QPointer<SettingsController> self(this);
    auto pick = []() -> QCoro::Task<std::optional<QString>> {
        DialogService* dialogs = services().find<DialogService>();
        if (!dialogs) {
            throw std::logic_error("no dialog service is registered");
        }
        return dialogs->pickOpenFile(FileRequest{
            trKey(u"settings.logo.pickerTitle"_s), {}, u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s, {}});
    };
    // Two levels of optional: the outer one is empty when the action failed, the inner one when no
    // file came back. In both cases the current logo stays.
    const std::optional<std::optional<QString>> picked
        = co_await guard(this, pick, trKey(u"settings.logo.notifyTitle"_s));
    if (!stillAlive(self) || !picked || !*picked) {
        co_return;
    }
    const QString path = (*picked)->trimmed();
    // A blank path is ignored, so removing a logo is left to clearLogo.
    if (!path.isEmpty()) {
        logoField(target) = path;
    }
}

void SettingsController::clearLogo(LogoTarget target)
{
    // Changes the field alone; the stored path becomes empty when the section is saved, and a
    // reload before that brings the old path back.
    logoField(target) = QString();
}

// Gives a reference to the controller's own property, so it must not be held across a wait that
// the controller may not survive.
QProperty<QString>& SettingsController::logoField(LogoTarget target)
{
    return target == LogoTarget::store ? storeLogoPath : receiptLogoPath;
}

void SettingsController::setReceiptLogoSize(double size)
{
    receiptLogoSize = snapReceiptLogoSize(size);
}

void SettingsController::setCurrencySymbol(const QString& symbol)
{
    currencySymbol = symbol;
    bumpCurrencyRevision();
}

void SettingsController::setCurrencyDecimals(int decimals)
{
    // Bounded before it is stored, so 7 becomes 4 and -1 becomes 0, and a preview never sees a
    // number outside the range.
    currencyDecimals = qBound(0, decimals, 4);
    bumpCurrencyRevision();
}

void SettingsController::setCurrencySymbolAfter(bool after)
{
    currencySymbolAfter = after;
    bumpCurrencyRevision();
}

// Sets the three fields directly instead of through their setters, so the revision rises once for
// the whole preset and not after each part.
void SettingsController::applyCurrencyPreset(CurrencyPreset preset)
{
    const CurrencyChoice choice = currencyPresetChoice(preset);
    currencySymbol = choice.symbol;
    currencyDecimals = choice.decimals;
    currencySymbolAfter = choice.symbolAfter;
    bumpCurrencyRevision();
}

CurrencyChoice SettingsController::currencyChoice() const
{
    return {currencySymbol.value(), currencyDecimals.value(), currencySymbolAfter.value()};
}

// A property does not notify when it is given the value it already has. Counting up, from 3 to 4
// for example, gives a change to react to even when the currency fields were set to the same
// values.
void SettingsController::bumpCurrencyRevision()
{
    currencyRevision = currencyRevision.value() + 1;
}

} // namespace zavod

/*
 * Drives the settings controller the way its screen does: fields are edited, a section is saved,
 * and the tests read back the stored rows, audit entries, change events and notifications. Most
 * tests sign in, call openAndLoad() so that the fields hold stored values, and then run saves
 * through save(), which waits for the coroutine to end. Two table-driven tests pair an edit with a
 * save as callables, so one loop holds the sections to the same rules. A save also sets off a
 * reload of the fields, so settle() has to run before later edits or checks that depend on it.
 */
#include "core/money.h"
#include "core/money_format_notifier.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "settings/locale_service.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using Save = std::function<QCoro::Task<bool>(SettingsController&)>;
using Edit = std::function<void(SettingsController&)>;

// Adds two helpers to the shared fixture; sign-in, loading, the recorded notifications and the
// stored rows come from the base class.
class SettingsControllerTest : public test::SettingsTest {
public:
    // Returns the detail text of the settings.update audit entries. Callers take last() as the
    // newest one, so the order of auditRows() matters here.
    QStringList settingsAudits()
    {
        QStringList details;
        // An entry without details becomes an empty string instead of being skipped, so the size
        // of the list stays equal to the number of entries.
        for (const AuditLogEntry& entry : auditRows(u"settings.update"_s)) {
            details << entry.details.value_or(QString());
        }
        return details;
    }

    // Blocks until the save has finished and gives its result. The lambdas passed in are not
    // coroutines themselves, they only return the controller's task, so that task does not depend
    // on the lambda's captures.
    bool save(const Save& action) { return test::await(action(controller())); }
};

// One section to save. The order of written matters as well as its values: the audit text is
// expected to name the keys in exactly this order.
struct SectionCase {
    const char* name;
    Edit edit;
    Save save;
    SettingValues written;
};

// Each section writes its keys in its own order, in one write with one audit entry and one event.
TEST_F(SettingsControllerTest, EachSectionWritesItsKeysInOrderInOneWrite)
{
    // Many texts carry blanks at both ends on purpose, so that the expected rows also prove the
    // trimming. Flags are expected as "1" or "0", the form they have in the table.
    const SectionCase cases[] = {
        {"store",
            [](SettingsController& c) {
                c.storeName = u"  Mint Café "_s;
                // Only the ends are trimmed; the line break inside the address has to survive.
                c.storeAddress = u" 1 Tea Street\nBaghdad "_s;
                c.storePhone = u" +964 770 000 "_s;
                c.storeLogoPath = u" /tmp/logo.png "_s;
            },
            [](SettingsController& c) { return c.saveStore(); },
            {{u"store_name"_s, u"Mint Café"_s}, {u"store_address"_s, u"1 Tea Street\nBaghdad"_s},
                {u"store_phone"_s, u"+964 770 000"_s}, {u"store_logo_path"_s, u"/tmp/logo.png"_s}}},
        {"cafe",
            [](SettingsController& c) {
                c.businessMode = u"restaurant"_s;
                c.defaultOrderType = u"dine_in"_s;
                c.printBillOnRequest = true;
                c.lanServerEnabled = false;
                // The port is stored as a number's text, not as typed: " 08787 " loses its blanks
                // and its leading zero and becomes "8787".
                c.lanServerPort = u" 08787 "_s;
            },
            [](SettingsController& c) { return c.saveCafe(); },
            {{u"business_mode"_s, u"restaurant"_s}, {u"default_order_type"_s, u"dine_in"_s},
                {u"print_bill_on_request"_s, u"1"_s}, {u"lan_server_enabled"_s, u"0"_s},
                {u"lan_server_port"_s, u"8787"_s}}},
        {"receipt",
            [](SettingsController& c) {
                c.receiptHeader = u" Welcome "_s;
                c.receiptFooter = u" Wi-Fi: tea1234 "_s;
                c.receiptShowLogo = false;
                c.receiptShowBarcode = true;
                c.receiptLogoPath = u" /tmp/r.png "_s;
                // The size is rounded on its way to the table: 176 is stored as 180.
                c.setReceiptLogoSize(176);
                c.paperWidth = u"58"_s;
            },
            [](SettingsController& c) { return c.saveReceipt(); },
            {{u"receipt_header"_s, u"Welcome"_s}, {u"receipt_footer"_s, u"Wi-Fi: tea1234"_s},
                {u"receipt_show_logo"_s, u"0"_s}, {u"receipt_show_barcode"_s, u"1"_s},
                {u"receipt_logo_path"_s, u"/tmp/r.png"_s}, {u"receipt_logo_size"_s, u"180"_s},
                {u"paper_width"_s, u"58"_s}}},
        {"currency",
            [](SettingsController& c) {
                c.setCurrencySymbol(u" € "_s);
                c.setCurrencyDecimals(3);
                c.setCurrencySymbolAfter(true);
            },
            [](SettingsController& c) { return c.saveCurrency(); },
            {{u"currency_symbol"_s, u"€"_s}, {u"currency_decimal_places"_s, u"3"_s},
                {u"currency_symbol_after"_s, u"1"_s}}},
        {"pos",
            [](SettingsController& c) {
                c.checkoutMode = CheckoutMode::selectPayment;
                c.openDrawerOnSale = false;
                c.autoPrintReceipt = true;
                // The rate goes through a number too and is written with a decimal: " 1 " becomes
                // "1.0".
                c.loyaltyRate = u" 1 "_s;
                c.allowNegativeStock = true;
            },
            [](SettingsController& c) { return c.savePos(); },
            {{u"checkout_mode"_s, u"select_payment"_s}, {u"open_drawer_on_sale"_s, u"0"_s},
                {u"auto_print_receipt"_s, u"1"_s}, {u"loyalty_points_per_currency"_s, u"1.0"_s},
                {u"allow_negative_stock"_s, u"1"_s}}},
        {"printer usb with a port of letters",
            [](SettingsController& c) {
                c.printerMode = PrinterMode::usb;
                c.printerName = u" Kitchen "_s;
                // The address is trimmed and stored in USB mode as well, so changing the mode does
                // not lose it.
                c.printerIp = u" 10.0.0.9 "_s;
                // In USB mode a port that is no number does not stop the save; 9100 is stored in
                // its place. The same "abc" is refused in LAN mode, as the refusal test below
                // shows.
                c.printerPort = u"abc"_s;
                c.receiptAutoCut = false;
            },
            [](SettingsController& c) { return c.savePrinter(); },
            {{u"printer_mode"_s, u"usb"_s}, {u"printer_name"_s, u"Kitchen"_s},
                {u"printer_ip"_s, u"10.0.0.9"_s}, {u"printer_port"_s, u"9100"_s},
                {u"receipt_auto_cut"_s, u"0"_s}}},
        {"printer lan keeps the printer name",
            [](SettingsController& c) {
                c.printerMode = PrinterMode::lan;
                // LAN mode does not need the printer name, but the save must still write it and
                // not blank it.
                c.printerName = u"Front desk"_s;
                c.printerIp = u"192.168.1.50"_s;
                c.printerPort = u" 9100 "_s;
                c.receiptAutoCut = true;
            },
            [](SettingsController& c) { return c.savePrinter(); },
            {{u"printer_mode"_s, u"lan"_s}, {u"printer_name"_s, u"Front desk"_s},
                {u"printer_ip"_s, u"192.168.1.50"_s}, {u"printer_port"_s, u"9100"_s},
                {u"receipt_auto_cut"_s, u"1"_s}}},
        {"theme", [](SettingsController& c) { c.themeMode = ThemeMode::system; },
            [](SettingsController& c) { return c.saveTheme(); }, {{u"theme_mode"_s, u"system"_s}}},
    };
    // The owner signs in first, because a save without the settings permission is refused.
    signInAsOwner();
    openAndLoad();
    for (const SectionCase& section : cases) {
        SCOPED_TRACE(section.name);
        // All sections share one database, so entries pile up from case to case. The counts taken
        // here let the checks below ask for exactly one more.
        const int auditsBefore = int(settingsAudits().size());
        const int eventsBefore = int(eventsOf(DataDomain::settings).size());
        // Drops the notice of the section before, which would otherwise satisfy the success check
        // below even if this save showed nothing.
        clearNotifications();
        section.edit(controller());
        ASSERT_TRUE(save(section.save));

        const QHash<QString, QString> stored = storedSettings();
        QStringList keys;
        for (const auto& [key, value] : section.written) {
            // Only the section's own keys are compared; the table holds those of the other
            // sections as well.
            EXPECT_EQ(stored.value(key), value) << key.toStdString();
            keys << key;
        }
        const QStringList audits = settingsAudits();
        // The ASSERT comes before last(), which must not be called on an empty list. One entry per
        // save, not one per key, is the rule being checked.
        ASSERT_EQ(audits.size(), auditsBefore + 1);
        // For the store section this is "Settings updated: store_name, store_address, store_phone,
        // store_logo_path".
        EXPECT_EQ(audits.last(), u"Settings updated: "_s + keys.join(u", "_s));
        const QList<DataChangeEvent> events = eventsOf(DataDomain::settings);
        ASSERT_EQ(events.size(), eventsBefore + 1);
        EXPECT_EQ(events.last().action, u"settings.update"_s);
        // The event covers a whole section, so it carries no id of a single row.
        EXPECT_EQ(events.last().entityId, std::nullopt);
        ASSERT_FALSE(notifications().isEmpty());
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().title, u"Settings"_s);
        // Lets the reload caused by this save finish now. If it ran after the next section's edit,
        // it would put stored values over the fields just set and that save would write the wrong
        // values.
        settle();
    }
}

// One input that must be refused, with the exact title and message the user gets to see.
struct RefusalCase {
    const char* name;
    Edit edit;
    Save save;
    QString title;
    QString message;
};

TEST_F(SettingsControllerTest, ARefusedSaveShowsItsMessageAndWritesNothing)
{
    // Builds an edit for LAN mode. The returned lambda copies ip and port because it is called
    // long after this call's parameters are gone.
    auto lan = [](QString ip, QString port) {
        return [ip, port](SettingsController& c) {
            c.printerMode = PrinterMode::lan;
            c.printerIp = ip;
            c.printerPort = port;
        };
    };
    auto cafePort = [](QString port) { return [port](SettingsController& c) { c.lanServerPort = port; }; };
    auto loyalty = [](QString rate) { return [rate](SettingsController& c) { c.loyaltyRate = rate; }; };
    const Save printer = [](SettingsController& c) { return c.savePrinter(); };
    const Save cafe = [](SettingsController& c) { return c.saveCafe(); };
    const Save pos = [](SettingsController& c) { return c.savePos(); };
    const QString ipMessage = u"Enter a valid printer IP address (e.g. 192.168.1.50)."_s;
    const QString portMessage = u"Enter a valid port between 1 and 65535."_s;
    const QString cafeMessage = u"Enter a port between 1024 and 65000."_s;
    const QString loyaltyMessage = u"Loyalty earn rate must be a number of 0 or more."_s;
    // Numeric limits are tested one step outside the range: 0 and 65536 for the printer, whose
    // range is 1 to 65535, and 1023 and 65001 for the café server, whose range is 1024 to 65000.
    const RefusalCase cases[] = {
        {"store name of blanks", [](SettingsController& c) { c.storeName = u"   "_s; },
            [](SettingsController& c) { return c.saveStore(); }, u"Store info"_s,
            u"Store name is required."_s},
        {"currency symbol of blanks", [](SettingsController& c) { c.setCurrencySymbol(u"  "_s); },
            [](SettingsController& c) { return c.saveCurrency(); }, u"Currency & format"_s,
            u"Currency symbol is required."_s},
        {"usb without a printer",
            [](SettingsController& c) {
                // The mode is set along with the blank name because the name is only required in
                // USB mode; LAN mode checks the address and port instead.
                c.printerMode = PrinterMode::usb;
                c.printerName = u"  "_s;
            },
            printer, u"Printer"_s, u"Select a Windows printer for USB mode."_s},
        {"ip 192.168.1.300", lan(u"192.168.1.300"_s, u"9100"_s), printer, u"Printer"_s, ipMessage},
        {"ip 192.168.1", lan(u"192.168.1"_s, u"9100"_s), printer, u"Printer"_s, ipMessage},
        {"empty ip", lan(u""_s, u"9100"_s), printer, u"Printer"_s, ipMessage},
        {"port 0", lan(u"192.168.1.50"_s, u"0"_s), printer, u"Printer"_s, portMessage},
        {"port 65536", lan(u"192.168.1.50"_s, u"65536"_s), printer, u"Printer"_s, portMessage},
        {"port of letters", lan(u"192.168.1.50"_s, u"abc"_s), printer, u"Printer"_s, portMessage},
        {"cafe port 1023", cafePort(u"1023"_s), cafe, u"Café & local network"_s, cafeMessage},
        {"cafe port 65001", cafePort(u"65001"_s), cafe, u"Café & local network"_s, cafeMessage},
        {"empty cafe port", cafePort(u""_s), cafe, u"Café & local network"_s, cafeMessage},
        {"empty loyalty rate", loyalty(u""_s), pos, u"POS behavior"_s, loyaltyMessage},
        {"two decimal points", loyalty(u"1.2.3"_s), pos, u"POS behavior"_s, loyaltyMessage},
        {"negative rate", loyalty(u"-1"_s), pos, u"POS behavior"_s, loyaltyMessage},
    };
    signInAsOwner();
    openAndLoad();
    // This copy serves twice: it resets the fields before each case, and at the end it is what the
    // table must still equal.
    const QHash<QString, QString> before = storedSettings();
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // Puts the stored values back into the fields, so that each case fails through its own
        // edit alone. Without it the blank printer name and the bad addresses would stay in place
        // for the cases after them.
        controller().applySettings(before);
        clearNotifications();
        refusal.edit(controller());
        EXPECT_FALSE(save(refusal.save));
        // Exactly one notice: a refusal must not be followed by a success message or a second
        // error.
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, refusal.title);
        EXPECT_EQ(lastNotification().message, refusal.message);
        // The flag has to be down again after a refusal too, not only after a completed save.
        EXPECT_FALSE(controller().saving.value());
    }
    // Checked once after the loop, since a write by any one of the cases would still show in the
    // whole table, the audit log or the events.
    EXPECT_EQ(storedSettings(), before);
    EXPECT_TRUE(settingsAudits().isEmpty());
    EXPECT_TRUE(eventsOf(DataDomain::settings).isEmpty());
}

// Complements the refusals above: 1024 and 65000 belong to the range themselves.
TEST_F(SettingsControllerTest, ACafePortAtEitherEndIsAcceptedAndTheCheckRunsInRetailToo)
{
    signInAsOwner();
    openAndLoad();
    for (const QString& port : {u"1024"_s, u"65000"_s}) {
        controller().lanServerPort = port;
        EXPECT_TRUE(save([](SettingsController& c) { return c.saveCafe(); }));
        EXPECT_EQ(storedSettings().value(u"lan_server_port"_s), port);
    }
    // Port 80 is refused although the mode is retail. The refusal covers the whole section, so the
    // valid new mode is not stored either and the row still says "cafe".
    controller().businessMode = u"retail"_s;
    controller().lanServerPort = u"80"_s;
    EXPECT_FALSE(save([](SettingsController& c) { return c.saveCafe(); }));
    EXPECT_EQ(storedSettings().value(u"business_mode"_s), u"cafe"_s);
}

TEST_F(SettingsControllerTest, WithoutTheSettingsPermissionNothingIsWritten)
{
    // Each action is paired with the title its refusal must carry. testPrint() writes no setting
    // but asks for the same permission.
    const std::pair<Save, QString> saves[] = {
        {[](SettingsController& c) { return c.saveStore(); }, u"Store info"_s},
        {[](SettingsController& c) { return c.saveCafe(); }, u"Café & local network"_s},
        {[](SettingsController& c) { return c.saveReceipt(); }, u"Receipt"_s},
        {[](SettingsController& c) { return c.saveCurrency(); }, u"Currency & format"_s},
        {[](SettingsController& c) { return c.savePos(); }, u"POS behavior"_s},
        {[](SettingsController& c) { return c.savePrinter(); }, u"Printer"_s},
        {[](SettingsController& c) { return c.saveTheme(); }, u"Theme"_s},
        {[](SettingsController& c) { return c.testPrint(); }, u"Printer"_s},
    };
    signInAsCashier();
    EXPECT_FALSE(controller().canManageSettings.value());
    // Loading works for a cashier; only changing the settings is held back.
    openAndLoad();
    // A blank name is a reason of its own to refuse in USB mode. With a name filled in, the
    // permission is the only reason left.
    controller().printerName = u"Kitchen"_s;
    const QHash<QString, QString> before = storedSettings();
    for (const auto& [action, title] : saves) {
        clearNotifications();
        EXPECT_FALSE(save(action));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().title, title);
        EXPECT_EQ(lastNotification().message, u"You do not have permission to change settings."_s);
    }
    clearNotifications();
    // switchLanguage() gives no bool, so it does not fit the table of saves and is checked by
    // itself.
    test::await(controller().switchLanguage(u"ar"_s));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().title, u"Language"_s);
    EXPECT_EQ(storedSettings(), before);
    // Shows that the refused test print stopped before anything reached the spooler.
    EXPECT_TRUE(spooler().received().isEmpty());
    EXPECT_EQ(AppTranslations::instance().currentLanguage(), u"en"_s);
}

TEST_F(SettingsControllerTest, MissingKeysTakeTheirDefaults)
{
    store({{u"store_name"_s, u"My Café"_s}});
    signInAsOwner();
    // Removes the rows already in the table, so the values checked below can only come from the
    // controller's own defaults. The two keys that stay are the name written above and the
    // language.
    test::await(DatabaseService::instance().run([](Connection& c) {
        c.execute(u"DELETE FROM app_settings WHERE key <> 'store_name' AND key <> 'locale'"_s);
    }));
    openAndLoad();
    SettingsController& c = controller();
    EXPECT_EQ(c.storeName.value(), u"My Café"_s);
    EXPECT_EQ(c.currencySymbol.value(), u"$"_s);
    EXPECT_EQ(c.currencyDecimals.value(), 2);
    EXPECT_FALSE(c.currencySymbolAfter.value());
    EXPECT_TRUE(c.receiptShowLogo.value());
    EXPECT_TRUE(c.receiptShowBarcode.value());
    EXPECT_EQ(c.receiptLogoSize.value(), 150);
    EXPECT_EQ(c.paperWidth.value(), u"80"_s);
    EXPECT_EQ(c.checkoutMode.value(), CheckoutMode::direct);
    EXPECT_EQ(c.loyaltyRate.value(), u"0"_s);
    EXPECT_EQ(c.printerMode.value(), PrinterMode::usb);
    EXPECT_EQ(c.printerPort.value(), u"9100"_s);
    EXPECT_TRUE(c.receiptAutoCut.value());
    EXPECT_EQ(c.themeMode.value(), ThemeMode::light);
    EXPECT_EQ(c.businessMode.value(), u"cafe"_s);
    EXPECT_EQ(c.defaultOrderType.value(), u"takeaway"_s);
    EXPECT_FALSE(c.printBillOnRequest.value());
    EXPECT_TRUE(c.lanServerEnabled.value());
    EXPECT_EQ(c.lanServerPort.value(), u"8787"_s);
}

// Stored text can be out of range, oddly cased or unknown. Loading turns it into values the screen
// can show, and the next save of that section writes the cleaned form back.
TEST_F(SettingsControllerTest, StoredTextsAreReadAsTheScreenShowsThem)
{
    // Three kinds of text are mixed here: values out of range (250, 7), values outside the known
    // choices (72, pickup, yes), and known words in other case or with blanks (Dark, " Restaurant
    // ", LAN).
    store({{u"receipt_logo_size"_s, u"250"_s}, {u"paper_width"_s, u"72"_s}, {u"theme_mode"_s, u"Dark"_s},
        {u"business_mode"_s, u" Restaurant "_s}, {u"print_bill_on_request"_s, u"TRUE"_s},
        {u"currency_decimal_places"_s, u"7"_s}, {u"currency_symbol_after"_s, u"true"_s},
        {u"printer_mode"_s, u"LAN"_s}, {u"checkout_mode"_s, u" SELECT_PAYMENT "_s},
        {u"default_order_type"_s, u"pickup"_s}, {u"receipt_show_logo"_s, u"yes"_s}});
    signInAsOwner();
    openAndLoad();
    SettingsController& c = controller();
    // A number that is too large is cut to the upper limit, 250 to 200, and not replaced by the
    // default of 150.
    EXPECT_EQ(c.receiptLogoSize.value(), 200);
    EXPECT_EQ(c.paperWidth.value(), u"80"_s);
    EXPECT_EQ(c.themeMode.value(), ThemeMode::dark);
    EXPECT_EQ(c.businessMode.value(), u"restaurant"_s);
    EXPECT_TRUE(c.printBillOnRequest.value());
    // Unlike the logo size, a number of decimals out of range is not cut to a limit: 7 gives the
    // default of 2.
    EXPECT_EQ(c.currencyDecimals.value(), 2);
    // Flags are not all read alike: "true" counts as false for this key, while "TRUE" counts as
    // true for print_bill_on_request. One shared way of reading them would change what existing
    // rows mean.
    EXPECT_FALSE(c.currencySymbolAfter.value());
    EXPECT_EQ(c.printerMode.value(), PrinterMode::lan);
    EXPECT_EQ(c.checkoutMode.value(), CheckoutMode::selectPayment);
    EXPECT_EQ(c.defaultOrderType.value(), u"takeaway"_s);
    EXPECT_FALSE(c.receiptShowLogo.value());

    // Text that is no number takes the default of 150, in contrast to the 250 above, which was cut
    // to 200.
    store({{u"receipt_logo_size"_s, u"big"_s}});
    settle();
    // The rows are applied directly, so this check does not rest on a change event arriving.
    controller().applySettings(storedSettings());
    EXPECT_EQ(c.receiptLogoSize.value(), 150);
    ASSERT_TRUE(save([](SettingsController& s) { return s.saveReceipt(); }));
    // Saving writes what the screen shows: the unknown width "72" is replaced by "80" in the
    // table, and below "TRUE" becomes "1".
    EXPECT_EQ(storedSettings().value(u"paper_width"_s), u"80"_s);
    EXPECT_EQ(storedSettings().value(u"receipt_logo_size"_s), u"150"_s);
    ASSERT_TRUE(save([](SettingsController& s) { return s.saveCafe(); }));
    EXPECT_EQ(storedSettings().value(u"print_bill_on_request"_s), u"1"_s);
}

// A save reloads all fields from the table. Edits in other sections that were not saved are lost,
// and the saved section shows its stored, trimmed form.
TEST_F(SettingsControllerTest, ASaveReplacesTheUnsavedEditsOfOtherSectionsWithStoredValues)
{
    signInAsOwner();
    openAndLoad();
    controller().storeName = u"  Tea House  "_s;
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveStore(); }));
    // These two edits belong to the receipt and currency sections, while the save that follows is
    // for the theme.
    controller().receiptHeader = u"not saved"_s;
    controller().setCurrencySymbol(u"£"_s);
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveTheme(); }));
    // The reload arrives through queued events; without this the fields could still hold the
    // unsaved texts.
    settle();
    EXPECT_EQ(controller().storeName.value(), u"Tea House"_s);
    EXPECT_EQ(controller().receiptHeader.value(), QString());
    EXPECT_EQ(controller().currencySymbol.value(), u"$"_s);
}

TEST_F(SettingsControllerTest, SavingTheCurrencyChangesTheMoneyFormatAtOnce)
{
    signInAsOwner();
    openAndLoad();
    int changed = 0;
    // Declared after changed, so it is destroyed first. That ends the connection before the
    // counter captured by reference goes away.
    QObject context;
    QObject::connect(
        &MoneyFormatNotifier::instance(), &MoneyFormatNotifier::changed, &context, [&] { ++changed; });
    // The amount is a whole number of the smallest units: with two decimals 123456 reads as
    // 1,234.56.
    EXPECT_EQ(formatMoney(123456), u"$1,234.56"_s);
    controller().applyCurrencyPreset(CurrencyPreset::iqd);
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveCurrency(); }));
    // The same number is not converted, only shown by other rules: no decimals, so 123,456, with
    // the symbol after it.
    EXPECT_EQ(formatMoney(123456), u"123,456 \u062F.\u0639"_s);
    // The preset changes symbol, decimals and position together, yet listeners hear of it once,
    // from the save.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(lastNotification().message, u"Currency & format saved."_s);
}

// Needs neither sign-in nor loading, because these setters change only the controller's fields.
TEST_F(SettingsControllerTest, EveryCurrencyEditRaisesTheRevision)
{
    int revision = controller().currencyRevision.value();
    const Edit edits[] = {
        [](SettingsController& c) { c.setCurrencySymbol(u"€"_s); },
        [](SettingsController& c) { c.setCurrencyDecimals(0); },
        [](SettingsController& c) { c.setCurrencySymbolAfter(true); },
        [](SettingsController& c) { c.applyCurrencyPreset(CurrencyPreset::usd); },
    };
    for (const Edit& edit : edits) {
        edit(controller());
        // Asks only for a higher number, not for a step of one. The value is read again after each
        // edit, so every edit has to raise it by itself.
        EXPECT_GT(controller().currencyRevision.value(), revision);
        revision = controller().currencyRevision.value();
    }
    // The USD preset came last and must overwrite all three edits before it, otherwise the choice
    // would match no preset or another one.
    EXPECT_EQ(matchingCurrencyPreset(controller().currencyChoice()), CurrencyPreset::usd);
}

TEST_F(SettingsControllerTest, SavingTheThemeSwitchesTheRunningProgram)
{
    signInAsOwner();
    openAndLoad();
    controller().themeMode = ThemeMode::dark;
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveTheme(); }));
    controller().themeMode = ThemeMode::system;
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveTheme(); }));
    // The exact list shows that each save switches once and in order, that loading and merely
    // setting the field do not switch, and that system is passed on as it is, not turned into
    // light or dark first.
    EXPECT_EQ(themeSwitch().modes, (QList<ThemeMode>{ThemeMode::dark, ThemeMode::system}));
    EXPECT_EQ(storedSettings().value(u"theme_mode"_s), u"system"_s);
}

TEST_F(SettingsControllerTest, SwitchingTheLanguageStoresItAndSwitchesAtOnce)
{
    signInAsOwner();
    openAndLoad();
    const int audits = auditCount();
    // English is already the current language, so this call must do nothing: no notice and no
    // audit entry.
    test::await(controller().switchLanguage(u"en"_s));
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(auditCount(), audits);

    test::await(controller().switchLanguage(u"ar"_s));
    EXPECT_EQ(controller().language.value(), u"ar"_s);
    EXPECT_EQ(storedSettings().value(u"locale"_s), u"ar"_s);
    EXPECT_EQ(AppTranslations::instance().currentLanguage(), u"ar"_s);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    // trKey() runs here with Arabic already current, so the notice must have been worded after the
    // switch and not before it.
    EXPECT_EQ(lastNotification().message, trKey(u"settings.language.switched"_s));
    // The locale service has to follow as well, or its users would keep the old language.
    EXPECT_EQ(services().get<LocaleService>().languageCode.value(), u"ar"_s);

    // An unknown code is English.
    test::await(controller().switchLanguage(u"fr"_s));
    EXPECT_EQ(controller().language.value(), u"en"_s);
    // The fallback is what gets stored: the row says "en", not the unknown "fr".
    EXPECT_EQ(storedSettings().value(u"locale"_s), u"en"_s);
}

TEST_F(SettingsControllerTest, AChosenLogoIsItsOwnPathAndStoredOnlyOnSave)
{
    signInAsOwner();
    openAndLoad();
    // The blanks at the ends are to be trimmed, while the one inside the file name has to stay.
    dialogs().fileAnswers.enqueue(u"  /home/owner/Pictures/mint logo.png "_s);
    test::await(controller().pickLogo(LogoTarget::receipt));
    ASSERT_EQ(dialogs().fileRequests.size(), 1);
    EXPECT_EQ(dialogs().fileRequests[0].title, u"Choose a logo image"_s);
    EXPECT_TRUE(dialogs().fileRequests[0].filter.contains(u"*.png *.jpg *.jpeg *.bmp *.gif"_s));
    EXPECT_EQ(controller().receiptLogoPath.value(), u"/home/owner/Pictures/mint logo.png"_s);
    // Tests for the key itself, since an empty value would also look like nothing stored. Choosing
    // a file fills only the field.
    EXPECT_FALSE(storedSettings().contains(u"receipt_logo_path"_s));

    // Cancelled: nothing changes.
    test::await(controller().pickLogo(LogoTarget::receipt));
    // No answer was queued for the second dialog, which counts as cancelling. The earlier choice
    // has to stay and not become an empty path.
    EXPECT_EQ(controller().receiptLogoPath.value(), u"/home/owner/Pictures/mint logo.png"_s);
    ASSERT_TRUE(save([](SettingsController& c) { return c.saveReceipt(); }));
    EXPECT_EQ(storedSettings().value(u"receipt_logo_path"_s), u"/home/owner/Pictures/mint logo.png"_s);

    // The store has a logo field of its own; the target decides which of the two is filled or
    // cleared.
    dialogs().fileAnswers.enqueue(u"/srv/store.jpg"_s);
    test::await(controller().pickLogo(LogoTarget::store));
    EXPECT_EQ(controller().storeLogoPath.value(), u"/srv/store.jpg"_s);
    controller().clearLogo(LogoTarget::store);
    EXPECT_EQ(controller().storeLogoPath.value(), QString());
}

TEST_F(SettingsControllerTest, ClosingEmptiesTheTextFieldsAndStopsFollowingChanges)
{
    signInAsOwner();
    openAndLoad();
    EXPECT_EQ(controller().storeName.value(), u"My Café"_s);
    controller().close();
    EXPECT_EQ(controller().storeName.value(), QString());
    EXPECT_EQ(controller().lanServerPort.value(), QString());
    // The row is changed and the event sent by hand, just what would make an open controller load
    // again.
    store({{u"theme_mode"_s, u"dark"_s}});
    emitDataChange(DataDomain::settings, u"settings.update"_s, std::nullopt);
    // Delivers the queued events first; otherwise the check below would pass simply because
    // nothing had arrived yet.
    settle();
    // Still light, although the table says dark. Closing empties text fields but leaves the theme
    // as it was.
    EXPECT_EQ(controller().themeMode.value(), ThemeMode::light);
}

} // namespace
} // namespace zavod

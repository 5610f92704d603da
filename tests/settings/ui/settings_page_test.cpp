/*
 * Operates the settings page as a user would, with clicks and typed keys, and checks that widgets,
 * controller and stored rows agree. An edit reaches the controller at once, while the rows change
 * only with a save, after which settle() lets the reload come back to the page. Widgets are looked
 * up by object name and exist only while their section is open, so tests select a section before
 * they search for its fields. Where a state passes too quickly to observe, the tests set the
 * controller's flag themselves.
 */
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/settings_blocks.h"
#include "navigation/ui/main_layout.h"
#include "navigation/ui/side_nav_tile.h"
#include "navigation/ui/side_navigation.h"
#include "settings/ui/logo_picker.h"
#include "settings/ui/receipt_logo_size_control.h"
#include "settings/ui/settings_sections.h"
#include "settings_ui_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SettingsPageTest : public test::SettingsUiTest {
public:
    // Reads the tiles afresh on each call, because the entries can change after a save. The page
    // must contain a side navigation, as the result of the search is used unchecked.
    QStringList navRoutes(SettingsPage* page)
    {
        QStringList routes;
        for (SideNavTile* tile : page->findChild<SideNavigation*>()->tiles()) {
            routes << tile->item().route;
        }
        return routes;
    }

    // Puts a plain picture in the test's home folder, wider than it is high, and returns its path.
    QString writeLogo(const QString& name)
    {
        QString path = homePath() + u'/' + name;
        QImage image(300, 120, QImage::Format_RGB32);
        image.fill(QColor(0xE0, 0x24, 0x2A));
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_F(SettingsPageTest, ACashierSeesOnlyTheRestrictedCard)
{
    signInAsCashier();
    SettingsPage* page = showPage();
    ASSERT_NE(page->restrictedCard(), nullptr);
    EXPECT_EQ(page->restrictedCard()->title(), u"Settings are restricted"_s);
    EXPECT_EQ(page->restrictedCard()->message(),
        u"Only owners and admins can change store settings. Ask an administrator if you need a change."_s);
    // The page builds no tabs, overlay or section card for a cashier, rather than hiding or
    // disabling them.
    EXPECT_TRUE(page->tabs().isEmpty());
    EXPECT_EQ(page->overlay(), nullptr);
    EXPECT_EQ(page->findChild<SettingsSectionCard*>(), nullptr);
}

TEST_F(SettingsPageTest, TheSectionListFollowsTheControllerAndOpensASectionOnATap)
{
    signInAsOwner();
    SettingsPage* page = showPage();
    // An ASSERT, because the tabs are used by index further down.
    ASSERT_EQ(page->tabs().size(), 9);
    QStringList titles;
    for (SettingsSectionTab* tab : page->tabs()) {
        titles << tab->text();
    }
    EXPECT_EQ(titles.join(u'|'),
        u"Store info|Café & local network|Receipt|Currency & format|POS behavior|Printer|Theme|Language|Data"_s);
    EXPECT_TRUE(page->tabs()[0]->isChecked());
    EXPECT_EQ(page->tabs()[0]->width(), 248 - 16);
    EXPECT_EQ(find<QLineEdit>(u"storeName"_s)->text(), u"My Café"_s);

    QTest::mouseClick(page->tabs()[3], Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(controller().section.value(), SettingsSection::currency);
    EXPECT_TRUE(page->tabs()[3]->isChecked());
    EXPECT_FALSE(page->tabs()[0]->isChecked());
    EXPECT_NE(find<QLineEdit>(u"currencySymbol"_s), nullptr);
    // The page holds the fields of the open section only, so the store's name field is gone once
    // the currency section is shown.
    EXPECT_EQ(find<QLineEdit>(u"storeName"_s), nullptr);
    EXPECT_LE(page->sectionContent()->width(), 720);
}

TEST_F(SettingsPageTest, TheSaveButtonSavesTheSectionAndShowsTheBusyState)
{
    signInAsOwner();
    SettingsPage* page = showPage();
    auto* name = find<QLineEdit>(u"storeName"_s);
    // Selects the stored name so that the typed text replaces it instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, u"  Mint  "_s);
    // The controller keeps the text exactly as typed; the blanks are removed only when saving,
    // which is why "Mint" is expected in the row below.
    EXPECT_EQ(controller().storeName.value(), u"  Mint  "_s);
    auto* save = page->sectionContent()->findChild<AppButton*>(u"saveSection"_s);
    ASSERT_NE(save, nullptr);
    // Switched by hand, since a real save may be over before the button can be looked at.
    controller().saving = true;
    EXPECT_TRUE(save->isLoading());
    controller().saving = false;
    EXPECT_FALSE(save->isLoading());
    QTest::mouseClick(save, Qt::LeftButton);
    // A click returns nothing to wait on, so the end of the save is read from the flag.
    ASSERT_TRUE(test::waitFor([&] { return !controller().saving.value(); }));
    EXPECT_FALSE(save->isLoading());
    // Without this the field could still hold the typed text; the reload replaces it with the
    // stored, trimmed name.
    settle();
    EXPECT_EQ(storedSettings().value(u"store_name"_s), u"Mint"_s);
    EXPECT_EQ(find<QLineEdit>(u"storeName"_s)->text(), u"Mint"_s);
    EXPECT_EQ(lastNotification().message, u"Store info saved."_s);
}

TEST_F(SettingsPageTest, ThePrinterSectionReadsThePrintersAndSwitchesBetweenUsbAndLan)
{
    // Names an installed printer, so the list holds just the two the spooler reports, with no
    // extra entry for a missing one.
    store({{u"printer_name"_s, u"Kitchen"_s}});
    signInAsOwner();
    showPage();
    select(SettingsSection::printer);
    ASSERT_TRUE(test::waitFor([this] { return !controller().printersLoading.value(); }));
    auto* printers = find<QComboBox>(u"printerChoice"_s);
    ASSERT_NE(printers, nullptr);
    EXPECT_EQ(printers->count(), 2);
    EXPECT_EQ(printers->currentText(), u"Kitchen"_s);
    EXPECT_EQ(printers->placeholderText(), u"Select a printer"_s);
    // While the list is being read (a read can also end before the screen is drawn again).
    controller().printersLoading = true;
    EXPECT_EQ(printers->placeholderText(), u"Loading printers..."_s);
    EXPECT_FALSE(find<AppButton>(u"refreshPrinters"_s)->isEnabled());
    controller().printersLoading = false;
    // The chosen name is still "Kitchen" but no longer has an entry. The box must then select
    // nothing (-1), which is also when Qt shows the placeholder.
    controller().printers = QStringList();
    EXPECT_EQ(printers->placeholderText(), u"No printers found"_s);
    EXPECT_EQ(printers->currentIndex(), -1);
    // Brings the real list back after the values set by hand.
    test::await(controller().refreshPrinters());

    auto* usb = find<QWidget>(u"usbPrinterField"_s);
    auto* lan = find<QWidget>(u"lanPrinterFields"_s);
    EXPECT_TRUE(usb->isVisible());
    EXPECT_FALSE(lan->isVisible());
    QTest::mouseClick(find<SegmentedChoice>(u"printerConnection"_s)->segment(1), Qt::LeftButton);
    EXPECT_EQ(controller().printerMode.value(), PrinterMode::lan);
    EXPECT_FALSE(usb->isVisible());
    EXPECT_TRUE(lan->isVisible());
    auto* ip = find<QLineEdit>(u"printerIp"_s);
    QTest::keyClicks(ip, u"10.0.a0.9"_s);
    EXPECT_EQ(controller().printerIp.value(), u"10.0.0.9"_s);
    // The field already holds 9100 and the x is refused, so the typed 91 is added at the end and
    // gives 910091.
    QTest::keyClicks(find<QLineEdit>(u"printerPort"_s), u"9x1"_s);
    EXPECT_EQ(controller().printerPort.value(), u"910091"_s);
    // 910091 is beyond the highest port, 65535, so a usable one is put back before saving.
    controller().printerPort = u"9100"_s;
    ASSERT_TRUE(test::await(controller().savePrinter()));
    // Saving a network printer keeps the name of the USB printer, so switching back does not lose
    // the choice.
    EXPECT_EQ(storedSettings().value(u"printer_name"_s), u"Kitchen"_s);
    EXPECT_EQ(storedSettings().value(u"printer_ip"_s), u"10.0.0.9"_s);
}

TEST_F(SettingsPageTest, WithShowLogoOffTheSizeControlsAreDisabledAndThePreviewDimmed)
{
    signInAsOwner();
    showPage();
    select(SettingsSection::receipt);
    auto* size = find<ReceiptLogoSizeControl>(u"receiptLogoSize"_s);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->slider()->isEnabled());
    // Having no picture does not disable the size; the preview shows the empty box instead.
    EXPECT_EQ(size->note()->text(), u"No logo image selected yet — the box shows the space it will use."_s);
    QTest::mouseClick(find<SettingsSwitchTile>(u"receiptShowLogo"_s)->toggle(), Qt::LeftButton);
    EXPECT_FALSE(controller().receiptShowLogo.value());
    EXPECT_FALSE(size->slider()->isEnabled());
    for (FilterChip* chip : size->chips()) {
        EXPECT_FALSE(chip->isEnabled());
    }
    EXPECT_DOUBLE_EQ(size->preview()->stripOpacity(), 0.45);
    // There is still no picture either, but the note about printing being off takes precedence.
    EXPECT_EQ(size->note()->text(), u"Logo printing is off — turn on \"Show logo on receipt\" to use it."_s);
}

TEST_F(SettingsPageTest, TheLogoSizeFollowsTheSliderAndTheChips)
{
    signInAsOwner();
    showPage();
    select(SettingsSection::receipt);
    auto* size = find<ReceiptLogoSizeControl>(u"receiptLogoSize"_s);
    // The length corresponds to 8 dots per millimetre: 150 / 8 = 18.75, shown as 19.
    EXPECT_EQ(size->valueLabel()->text(), u"150 × 150 dots (≈ 19 mm)"_s);
    EXPECT_TRUE(size->chips()[1]->isChecked());
    // The slider counts in tens of dots: 17 stands for 170 and 20 for 200.
    size->slider()->setValue(17);
    EXPECT_EQ(controller().receiptLogoSize.value(), 170);
    // 170 lies between the chips' sizes, so the chip for 150 must let go of its mark.
    EXPECT_FALSE(size->chips()[1]->isChecked());
    QTest::mouseClick(size->chips()[2], Qt::LeftButton);
    EXPECT_EQ(controller().receiptLogoSize.value(), 200);
    EXPECT_EQ(size->slider()->value(), 20);
    EXPECT_EQ(size->chips()[2]->text(), u"Large · 200 × 200"_s);
    EXPECT_EQ(size->caption()->text(), u"Preview on 80 mm paper"_s);
}

TEST_F(SettingsPageTest, TheLogoBoxIsDrawnToScaleOnThePaper)
{
    struct Case {
        const char* paper;
        int size;
        int strip;
        int box;
    };
    // The expected sides fit one scale of 5 to 12 on both papers: 200 dots give 83.3, so 83; 150
    // give 62.5, so 63; 100 give 41.7, so 42. Only the strip's width depends on the paper.
    const Case cases[]
        = {{"58", 200, 160, 83}, {"80", 200, 240, 83}, {"58", 100, 160, 42}, {"80", 150, 240, 63}};
    signInAsOwner();
    showPage();
    select(SettingsSection::receipt);
    auto* preview = find<ReceiptLogoPreview>(u"logoPreview"_s);
    for (const Case& c : cases) {
        controller().paperWidth = QString::fromLatin1(c.paper);
        controller().setReceiptLogoSize(c.size);
        // The widget's real width is compared below, so pending layout work has to be finished
        // first.
        test::drainEvents();
        EXPECT_EQ(preview->stripWidth(), c.strip) << c.paper << " " << c.size;
        // The width the preview reports and the width it really takes must agree, or the box would
        // not be to scale.
        EXPECT_EQ(preview->width(), c.strip) << c.paper << " " << c.size;
        EXPECT_EQ(preview->logoBoxSide(), c.box) << c.paper << " " << c.size;
    }
}

TEST_F(SettingsPageTest, ALogoWhoseFileIsGoneShowsItsPathInTheErrorColour)
{
    const QString logo = writeLogo(u"logo.png"_s);
    signInAsOwner();
    showPage();
    select(SettingsSection::receipt);
    controller().receiptLogoPath = logo;
    auto* picker = find<LogoPicker>(QString());
    QList<LogoPicker*> pickers = window()->findChildren<LogoPicker*>();
    // The picker is found by its type, which is only unambiguous while the section has exactly
    // one.
    ASSERT_EQ(pickers.size(), 1);
    picker = pickers[0];
    auto* size = find<ReceiptLogoSizeControl>(u"receiptLogoSize"_s);
    EXPECT_TRUE(size->preview()->hasPicture());
    EXPECT_FALSE(size->note()->isVisible());
    EXPECT_FALSE(picker->notFoundLabel()->isVisible());
    EXPECT_TRUE(picker->clearButton()->isVisible());

    ASSERT_TRUE(QFile::remove(logo));
    // The path goes to empty and back so that its value really changes and the picker looks at the
    // file again.
    controller().receiptLogoPath = QString();
    controller().receiptLogoPath = logo;
    EXPECT_EQ(picker->pathLabel()->text(), logo);
    // The path stays readable although the file is gone; only its colour and the label beneath
    // tell that something is wrong.
    EXPECT_TRUE(picker->pathLabel()->styleSheet().contains(cssColor(activeTheme().scheme.error)));
    EXPECT_TRUE(picker->notFoundLabel()->isVisible());
    EXPECT_EQ(picker->notFoundLabel()->text(), u"File not found at this path."_s);
    EXPECT_FALSE(size->preview()->hasPicture());
    EXPECT_EQ(size->note()->text(), u"No logo image selected yet — the box shows the space it will use."_s);

    // Clearing empties the controller's path as well as the display, and the button hides since
    // nothing is left to clear.
    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    EXPECT_EQ(controller().receiptLogoPath.value(), QString());
    EXPECT_EQ(picker->pathLabel()->text(), u"No image selected"_s);
    EXPECT_FALSE(picker->clearButton()->isVisible());
}

TEST_F(SettingsPageTest, AnotherCurrencySignDeselectsThePresetsAndUpdatesThePreview)
{
    signInAsOwner();
    showPage();
    select(SettingsSection::currency);
    auto* usd = find<FilterChip>(u"preset_usd"_s);
    auto* iqd = find<FilterChip>(u"preset_iqd"_s);
    auto* preview = find<QLabel>(u"currencyPreview"_s);
    EXPECT_TRUE(usd->isChecked());
    EXPECT_EQ(preview->text(), u"$12,345.67"_s);
    // A preset sets symbol, decimals and symbol position together, and the fields as well as the
    // preview follow.
    QTest::mouseClick(iqd, Qt::LeftButton);
    EXPECT_TRUE(iqd->isChecked());
    EXPECT_FALSE(usd->isChecked());
    EXPECT_EQ(find<QLineEdit>(u"currencySymbol"_s)->text(), u"د.ع"_s);
    EXPECT_EQ(find<QComboBox>(u"currencyDecimals"_s)->currentIndex(), 0);
    EXPECT_EQ(preview->text(), u"1,234,567 د.ع"_s);

    auto* symbol = find<QLineEdit>(u"currencySymbol"_s);
    // The new sign must replace the old one, not be added to it.
    symbol->selectAll();
    // Typed as a keyboard layout would send it: one key event carrying the sign.
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, u"€"_s);
    QApplication::sendEvent(symbol, &euro);
    EXPECT_FALSE(usd->isChecked());
    EXPECT_FALSE(iqd->isChecked());
    // Only the symbol has changed: no decimals and the sign after the amount remain from the dinar
    // preset.
    EXPECT_EQ(preview->text(), u"1,234,567 €"_s);
    auto* decimals = find<QComboBox>(u"currencyDecimals"_s);
    // The index equals the number of decimals, so 4 turns 1234567 into 123.4567.
    decimals->setCurrentIndex(4);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
    // emits it itself.
    Q_EMIT decimals->activated(4);
    EXPECT_EQ(preview->text(), u"123.4567 €"_s);
}

TEST_F(SettingsPageTest, RetailHidesTheCafeFieldsAtOnceAndTheCafeEntriesAfterTheSave)
{
    signInAsOwner();
    SettingsPage* page = showPage();
    EXPECT_TRUE(navRoutes(page).contains(u"/tables"_s));
    select(SettingsSection::cafe);
    auto* cafeOnly = find<QWidget>(u"cafeOnlyFields"_s);
    ASSERT_NE(cafeOnly, nullptr);
    EXPECT_TRUE(cafeOnly->isVisible());
    EXPECT_EQ(find<QLineEdit>(u"lanServerPort"_s)->width(), 160);
    QTest::mouseClick(find<SegmentedChoice>(u"businessMode"_s)->segment(2), Qt::LeftButton);
    EXPECT_EQ(controller().businessMode.value(), u"retail"_s);
    EXPECT_FALSE(cafeOnly->isVisible());
    // The navigation goes by the saved business mode, so an unsaved edit leaves its entries in
    // place.
    EXPECT_TRUE(navRoutes(page).contains(u"/tables"_s));

    ASSERT_TRUE(test::await(controller().saveCafe()));
    // The save's event must reach the controller, and the events that follow must be delivered,
    // before the navigation is read again.
    settle();
    test::drainEvents();
    const QStringList routes = navRoutes(page);
    EXPECT_FALSE(routes.contains(u"/tables"_s));
    EXPECT_FALSE(routes.contains(u"/orders"_s));
    EXPECT_FALSE(routes.contains(u"/waiters"_s));
    EXPECT_TRUE(routes.contains(u"/settings"_s));
}

TEST_F(SettingsPageTest, TheOptionCardsAndTheLanguageChoiceFollowTheController)
{
    signInAsOwner();
    showPage();
    select(SettingsSection::posBehavior);
    auto* direct = find<OptionCard>(u"checkoutDirect"_s);
    auto* choose = find<OptionCard>(u"checkoutSelect"_s);
    EXPECT_TRUE(direct->isChecked());
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(controller().checkoutMode.value(), CheckoutMode::selectPayment);
    // The letter and the minus are refused. What remains, 1.5, is typed behind the 0 already in
    // the field, which gives "01.5".
    QTest::keyClicks(find<QLineEdit>(u"loyaltyRate"_s), u"1a.5-"_s);
    EXPECT_EQ(controller().loyaltyRate.value(), u"01.5"_s);

    select(SettingsSection::theme);
    QTest::mouseClick(find<OptionCard>(u"theme_dark"_s), Qt::LeftButton);
    EXPECT_EQ(controller().themeMode.value(), ThemeMode::dark);
    // The cards act as one choice: marking one must release the other.
    EXPECT_TRUE(find<OptionCard>(u"theme_dark"_s)->isChecked());
    EXPECT_FALSE(find<OptionCard>(u"theme_light"_s)->isChecked());

    select(SettingsSection::language);
    auto* language = find<QComboBox>(u"languageChoice"_s);
    EXPECT_EQ(language->currentData().toString(), u"en"_s);
    EXPECT_EQ(language->findChild<SettingsSectionCard*>(), nullptr);
    EXPECT_EQ(window()->findChild<AppButton*>(u"saveSection"_s), nullptr);
}

TEST_F(SettingsPageTest, ThePhoneCardStandsUnderTheCafeSettingsExceptInRetail)
{
    signInAsOwner();
    // The factory outlives this test, so the destructor clears it even when an ASSERT leaves the
    // test early; otherwise later tests would get this card too.
    struct Unset {
        ~Unset() { setPhoneConnectionSection({}); }
    } unset;
    // The card the program sets at start; a stand-in here, the phone server having tests of its own.
    setPhoneConnectionSection([](SettingsController&) {
        auto* card = new QLabel(u"phones"_s);
        card->setObjectName(u"phoneCard"_s);
        // The cast makes the lambda return a QWidget pointer instead of a QLabel pointer.
        return static_cast<QWidget*>(card);
    });
    // Shown only after the factory is set, because the café section asks for the card while it is
    // being built.
    showPage();
    select(SettingsSection::cafe);
    auto* card = find<QWidget>(u"phoneCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // The two widgets need not share a parent, so both positions are converted to window
    // coordinates before they are compared.
    EXPECT_GT(card->mapTo(window(), QPoint()).y(),
        find<QWidget>(u"cafeOnlyFields"_s)->mapTo(window(), QPoint()).y());
    QTest::mouseClick(find<SegmentedChoice>(u"businessMode"_s)->segment(2), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
    // The same card comes back with the café mode, so retail hides it and does not delete it.
    QTest::mouseClick(find<SegmentedChoice>(u"businessMode"_s)->segment(1), Qt::LeftButton);
    EXPECT_TRUE(card->isVisible());

    // Without a phone server the factory gives nothing and the section is the café card alone.
    setPhoneConnectionSection([](SettingsController&) { return static_cast<QWidget*>(nullptr); });
    // Leaving the section and opening it again builds it anew, and only then is the new factory
    // asked.
    select(SettingsSection::store);
    select(SettingsSection::cafe);
    EXPECT_EQ(find<QWidget>(u"phoneCard"_s), nullptr);
    EXPECT_NE(find<QWidget>(u"cafeOnlyFields"_s), nullptr);
}

} // namespace
} // namespace zavod

/*
 * Opens the barcode labels dialog on a small catalogue, picks rows and copies, and follows the
 * labels to a local test printer or to the recorded print dialog. Rows are addressed by key: the
 * product id alone, or product id and variant id for a variant. Tests store the catalogue first,
 * then register a printer if they need one, and open the dialog last, waiting until its variants
 * are loaded. Printing runs in the background, so checks wait for the job or notification and for
 * the dialog to stop being busy.
 */
#include "core/money.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/printer_service.h"
#include "printing/raster_image_reading.h"
#include "products/ui/barcode_labels_dialog.h"
#include "products/ui/products_page.h"
#include "products_ui_fixture.h"
#include "support/loopback_printer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Registration and removal of the test printer must use the same scope name, or the printer would
// stay registered after the test.
constexpr QStringView kPrinterScope = u"labels-dialog-printer";

class BarcodeLabelsDialogTest : public test::ProductsUiTest {
public:
    void TearDown() override
    {
        // The registry lets go of the printer before the fixture drops its own pointer and the
        // base class tears down. This also runs for tests that registered no printer.
        services().removeScope(kPrinterScope.toString());
        m_printer.reset();
        ProductsUiTest::TearDown();
    }

    // Mug with a variant that has a barcode and one that has none, then Tea.
    void addCatalogue()
    {
        m_mug = addProduct(u"Mug"_s, 4, u"2000000000015"_s);
        m_large = addVariant(m_mug.id, u"Large"_s, 2, 50, u"4006381333931"_s, 0);
        m_small = addVariant(m_mug.id, u"Small"_s, 2, 50, std::nullopt, 1);
        m_tea = addProduct(u"Tea"_s, 10, u"5901234123457"_s);
    }

    // Hides the base class template of the same name, which finds a dialog that is already open; a
    // test that needs that one has to name ProductsUiTest. The products are handed over at
    // construction, so the catalogue must be stored before this call.
    BarcodeLabelsDialog& openDialog()
    {
        openAndLoad();
        auto* dialog = new BarcodeLabelsDialog(
            &controller(), controller().catalogue().products.value(), u"Corner shop"_s, window());
        dialog->show();
        EXPECT_TRUE(test::waitFor([dialog] { return dialog->variantsLoaded(); }));
        test::drainEvents();
        return *dialog;
    }

    // The order matters: the settings are stored, the service reads them in reloadConfig, and only
    // then is it registered for the dialog to find. The fake spooler keeps the system's print
    // queue out of the tests.
    PrinterService& usePrinter(const SettingValues& settings)
    {
        test::await(SettingsRepository().setMany(settings));
        m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
        test::await(m_printer->reloadConfig());
        services().registerScoped(kPrinterScope.toString(), m_printer);
        return *m_printer;
    }

    // Ticks a row and raises its count. A row starts at 1 copy, so 3 copies take two clicks. The
    // controls are looked up again for each click, so no pointer is kept across a change to the
    // row.
    static void choose(BarcodeLabelsDialog& dialog, const QString& key, int copies)
    {
        const BarcodeLabelsDialog::RowControls row = dialog.rowControls(key);
        ASSERT_TRUE(row.check);
        row.check->click();
        for (int i = 1; i < copies; ++i) {
            dialog.rowControls(key).more->click();
        }
    }

    // Must match the key format the dialog builds for its variant rows.
    QString variantKey(const QString& variantId) const { return m_mug.id + u"|"_s + variantId; }

    Product m_mug;
    Product m_tea;
    QString m_large;
    QString m_small;
    std::shared_ptr<PrinterService> m_printer;
};

TEST_F(BarcodeLabelsDialogTest, ThePrintLabelsActionOpensTheDialogOnlyOutsideCafeMode)
{
    addCatalogue();
    openAndLoad();
    auto* retail = new ProductsPage(controller());
    show(retail);
    ASSERT_TRUE(retail->printLabelsButton());
    EXPECT_EQ(retail->printLabelsButton()->text(), trKey(u"products.action.printLabels"_s));
    retail->printLabelsButton()->click();
    test::drainEvents();
    // The page created this dialog itself, so it has to be found among the open windows.
    BarcodeLabelsDialog* dialog = ProductsUiTest::openDialog<BarcodeLabelsDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->variantsLoaded(); }));
    EXPECT_EQ(
        dialog->rowKeys(), (QList<QString>{m_mug.id, variantKey(m_large), variantKey(m_small), m_tea.id}));
    dialog->closeButton()->click();
    test::drainEvents();

    // The mode is switched before the second page is built, and the check there is that the button
    // is missing altogether, not just hidden.
    useCafeMode(true);
    auto* cafe = new ProductsPage(controller());
    show(cafe);
    EXPECT_FALSE(cafe->printLabelsButton());
}

TEST_F(BarcodeLabelsDialogTest, VariantRowsComeIndentedAndSelectAllSkipsThoseWithoutBarcode)
{
    addCatalogue();
    BarcodeLabelsDialog& dialog = openDialog();
    ASSERT_EQ(
        dialog.rowKeys(), (QList<QString>{m_mug.id, variantKey(m_large), variantKey(m_small), m_tea.id}));
    const auto indent = [&dialog](const QString& key) {
        return dialog.rowControls(key).row->layout()->contentsMargins().left(); // English: left to right
    };
    EXPECT_EQ(indent(m_mug.id), 0);
    EXPECT_EQ(indent(variantKey(m_large)), BarcodeLabelsDialog::kVariantIndent);
    EXPECT_EQ(indent(variantKey(m_small)), BarcodeLabelsDialog::kVariantIndent);

    const auto subtitle = [&dialog](const QString& key) {
        return dialog.rowControls(key).row->findChild<QLabel*>(u"labelRowSubtitle"_s)->text();
    };
    // A product with variants shows its lowest price, 250, as a from price. Large adds 50 to that
    // and shows 300, and Small shows a notice because it has no barcode to print.
    EXPECT_EQ(subtitle(m_mug.id),
        u"2000000000015 · "_s + trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(formatMoney(250))}}));
    EXPECT_EQ(subtitle(variantKey(m_large)), u"4006381333931 · "_s + formatMoney(300));
    EXPECT_EQ(subtitle(variantKey(m_small)), trKey(u"products.labels.variantNoBarcode"_s));

    // Without a barcode the row cannot be ticked and gets no copy buttons, so the pointer for
    // fewer is null.
    const BarcodeLabelsDialog::RowControls small = dialog.rowControls(variantKey(m_small));
    EXPECT_FALSE(small.check->isEnabled());
    EXPECT_FALSE(small.fewer);
    EXPECT_TRUE(small.row->findChild<QWidget*>(u"labelMissingBarcode"_s));

    dialog.selectAllButton()->click();
    EXPECT_TRUE(dialog.rowControls(m_mug.id).check->isChecked());
    EXPECT_TRUE(dialog.rowControls(variantKey(m_large)).check->isChecked());
    EXPECT_FALSE(small.check->isChecked());
    // Three of the four rows have a barcode, and each counts 1 copy.
    EXPECT_EQ(dialog.summaryText(), u"Selected: 3 · Labels: 3"_s);
    dialog.clearButton()->click();
    EXPECT_EQ(dialog.summaryText(), u"Selected: 0 · Labels: 0"_s);
    EXPECT_FALSE(dialog.rowControls(m_tea.id).check->isChecked());
}

TEST_F(BarcodeLabelsDialogTest, CopiesStayBetweenOneAndNinetyNine)
{
    addCatalogue();
    BarcodeLabelsDialog& dialog = openDialog();
    const auto row = [&dialog, this] { return dialog.rowControls(m_tea.id); };
    EXPECT_EQ(row().count->text(), u"1"_s);
    EXPECT_FALSE(row().fewer->isEnabled());
    EXPECT_TRUE(row().more->isEnabled());
    // Going from 1 to 99 takes 98 clicks. The bound of 120 ends the loop even if the button were
    // never disabled, and the count check would then fail.
    for (int i = 0; i < 120 && row().more->isEnabled(); ++i) {
        row().more->click();
    }
    EXPECT_EQ(row().count->text(), u"99"_s);
    EXPECT_FALSE(row().more->isEnabled());
    row().fewer->click();
    EXPECT_EQ(row().count->text(), u"98"_s);
    EXPECT_TRUE(row().more->isEnabled());
    EXPECT_EQ(dialog.summaryText(), u"Selected: 0 · Labels: 0"_s) << "copies alone choose nothing";
}

TEST_F(BarcodeLabelsDialogTest, PrintingSendsEveryLabelFiveHundredSeventySixDotsWideAndCountsThem)
{
    addCatalogue();
    // Listens on a port of its own, which is passed on in the settings, so it has to exist before
    // the printer is configured.
    test::LoopbackPrinter printer;
    usePrinter({{u"printer_mode"_s, u"lan"_s}, {u"printer_ip"_s, u"127.0.0.1"_s},
        {u"printer_port"_s, QString::number(printer.port())}, {u"paper_width"_s, u"58"_s},
        {u"receipt_auto_cut"_s, u"1"_s}});
    BarcodeLabelsDialog& dialog = openDialog();
    choose(dialog, m_tea.id, 3);
    choose(dialog, variantKey(m_large), 2);
    // Two rows are chosen, with 3 and 2 copies, which makes 5 labels.
    EXPECT_EQ(dialog.summaryText(), u"Selected: 2 · Labels: 5"_s);
    // Clears earlier messages, so the wait below can end only on one that comes from this print.
    clearNotifications();

    dialog.printToPrinterButton()->click();
    ASSERT_TRUE(printer.waitForJobs(1));
    ASSERT_TRUE(test::waitFor([&dialog] { return !dialog.isBusy(); }));
    ASSERT_TRUE(test::waitFor([this] { return !notifications().isEmpty(); }));
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().message, u"Labels sent to the printer: 5"_s);

    const QByteArray job = printer.received();
    const QList<test::RasterCommand> pictures = test::rasterCommands(job, false);
    ASSERT_EQ(pictures.size(), 5);
    for (const test::RasterCommand& picture : pictures) {
        // Each byte holds 8 dots, so 72 bytes make a line of 576 dots, although the paper setting
        // is 58.
        EXPECT_EQ(picture.widthBytes, 72) << "labels keep 80 mm on a 58 mm printer";
    }
    // The barcode command is 3 bytes followed by 13 digits, hence the length of 16, which leaves
    // out the closing zero byte. The literal is split because a hex escape takes in every hex
    // digit after it, so the first digits of the barcode would become part of the last escape.
    EXPECT_EQ(job.count(QByteArray("\x1d\x6b\x02"
                                   "5901234123457",
                  16)),
        3);
    EXPECT_EQ(job.count(QByteArray("\x1d\x6b\x02"
                                   "4006381333931",
                  16)),
        2);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open to print again";
}

TEST_F(BarcodeLabelsDialogTest, AnEmptyPageSaysSoAndBothPrintsAskForAChoice)
{
    BarcodeLabelsDialog& dialog = openDialog();
    ASSERT_TRUE(dialog.emptyText());
    EXPECT_EQ(dialog.emptyText()->text(), trKey(u"products.labels.emptyPage"_s));
    EXPECT_TRUE(dialog.rowKeys().isEmpty());
    clearNotifications();

    dialog.printToPrinterButton()->click();
    dialog.printSheetButton()->click();
    // Each of the two buttons must raise its own error, and neither may get as far as the print
    // dialog.
    ASSERT_TRUE(test::waitFor([this] { return notifications().size() == 2; }));
    for (const Notification& shown : notifications()) {
        EXPECT_EQ(shown.kind, NotificationKind::error);
        EXPECT_EQ(shown.title, trKey(u"products.labels.errorTitle"_s));
        EXPECT_EQ(shown.message, trKey(u"products.labels.selectAtLeastOne"_s));
    }
    EXPECT_TRUE(dialogs().printJobs.isEmpty());
}

TEST_F(BarcodeLabelsDialogTest, APrintingFailureShowsTheTransportMessageAndKeepsTheChoices)
{
    addCatalogue();
    // USB mode without a printer name makes the print fail before anything is sent.
    usePrinter({{u"printer_mode"_s, u"usb"_s}, {u"printer_name"_s, QString()}});
    BarcodeLabelsDialog& dialog = openDialog();
    choose(dialog, m_tea.id, 3);
    // Turns the product name off, a choice other than the default, so the check after the failure
    // can tell that the options were kept and not reset.
    dialog.nameChip()->click();
    clearNotifications();

    dialog.printToPrinterButton()->click();
    ASSERT_TRUE(test::waitFor([this] { return !notifications().isEmpty(); }));
    ASSERT_TRUE(test::waitFor([&dialog] { return !dialog.isBusy(); }));
    // A failed print must give one message, not a second one for the same cause.
    EXPECT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, trKey(u"products.labels.printErrorTitle"_s));
    EXPECT_EQ(
        lastNotification().message, u"No USB printer selected. Choose a printer in Settings > Printing."_s);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.rowControls(m_tea.id).check->isChecked());
    EXPECT_EQ(dialog.rowControls(m_tea.id).count->text(), u"3"_s);
    EXPECT_FALSE(dialog.state().showName);
    EXPECT_TRUE(dialog.printToPrinterButton()->isEnabled());
}

TEST_F(BarcodeLabelsDialogTest, TheSheetGoesToThePrintDialogUnderItsJobName)
{
    addCatalogue();
    BarcodeLabelsDialog& dialog = openDialog();
    choose(dialog, m_tea.id, 2);
    // The answer is queued before the click, because the print dialog is asked as soon as the
    // sheet is ready.
    dialogs().printAnswers.enqueue(true);
    clearNotifications();

    dialog.printSheetButton()->click();
    ASSERT_TRUE(test::waitFor([this] { return !dialogs().printedDocuments.isEmpty(); }));
    ASSERT_TRUE(test::waitFor([&dialog] { return !dialog.isBusy(); }));
    EXPECT_EQ(dialogs().printJobs, (QList<QString>{u"Product labels"_s}));
    // PDF data begins with this marker, so the print dialog received a finished document.
    EXPECT_TRUE(dialogs().printedDocuments.first().startsWith("%PDF-"));
    EXPECT_TRUE(notifications().isEmpty()) << "the print dialog was the answer";
}

} // namespace
} // namespace zavod

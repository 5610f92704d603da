/*
 * Checks that a stored sale or return can be printed again as a receipt and that doing so changes
 * nothing in the database. The data goes through three steps, tested apart and together: a read of
 * the source rows, the building of a receipt from them, and the sending to a printer service found
 * in the registry. One sale, set up with a discount, an add-on and split payments, serves all the
 * tests. Text layouts are compared with stored files, and printing runs against fake or failing
 * spoolers. Settings must be stored before a printer is registered, because registering loads
 * them.
 */
#include "core/formatting.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/escpos_capability_profile.h"
#include "printing/printer_service.h"
#include "printing/text_receipt.h"
#include "returns_fixture.h"
#include "sales/sales_reprints.h"
#include "support/loopback_printer.h"
#include "support/recording_notification_sink.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A spooler that fails in a way no printer error explains.
class BrokenSpooler final : public Spooler {
public:
    // Throws before there is a handle, so the remaining overrides only have to report failure. The
    // exception is of a plain standard type, which a reprint has to turn into its general message.
    std::optional<SpoolerHandle> openPrinter(const QString&) override
    {
        throw std::runtime_error("spooler crashed");
    }
    bool startDocument(SpoolerHandle, const QString&, const QString&) override { return false; }
    bool startPage(SpoolerHandle) override { return false; }
    std::optional<qint64> write(SpoolerHandle, QByteArrayView) override { return std::nullopt; }
    bool endPage(SpoolerHandle) override { return false; }
    bool endDocument(SpoolerHandle) override { return false; }
    bool closePrinter(SpoolerHandle) override { return false; }
    std::optional<QStringList> enumeratePrinters() override { return std::nullopt; }
    quint32 lastError() const override { return 0; }
};

// Keeps one sale with its products and customer, along with helpers that read the source rows on
// the database job and build the receipt from them outside it.
class SalesReprintsTest : public test::ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        // Reprints report failures to the sink in the registry, so the recording one has to be
        // there before any reprint runs.
        services().registerPermanent<NotificationSink>(notifications);
        tea = addProduct(u"Tea"_s, 10, 500);
        cola = addProduct(u"Cola"_s, 10, 1000);
        huda = addCustomer(u"Huda"_s);

        // Two teas at 550 are 1100, less the discount of 100 leaves 1000; with one cola at 1000
        // the sale comes to 2000.
        SaleItem teaLine = line(tea, 2, 550, 100);
        teaLine.variantName = u"Large"_s;
        teaLine.addons = {{u"a1"_s, u"Extras"_s, u"Lemon"_s, 50}};
        teaLine.addonsAmount = 50;
        test::SaleDraft d = draft({teaLine, line(cola, 1, 1000)}, huda.id);
        // Cash is split into two payments with the card between them, so merging by method and
        // keeping the order of first use can both be seen. 1000 + 500 + 500 pays the 2000 exactly,
        // hence no change.
        d.payments = {payment(u"cash"_s, 1000), payment(u"card"_s, 500), payment(u"cash"_s, 500)};
        d.sale.paidAmount = 2000;
        d.sale.changeAmount = 0;
        sale = create(d);
        cashierName = owner().fullName;
    }

    // The job may capture by reference because the await keeps this call, and with it the
    // arguments, alive until the job is done.
    ReprintSource readSale(const Sale& s, const std::optional<ShownSale>& shown = std::nullopt,
        const QList<CashierOption>& cashiers = {})
    {
        return test::await(repo.db().run(
            [&](Connection& c) { return ReprintSourceRepository::readSale(c, s, shown, cashiers); }));
    }
    ReprintSource readReturn(const SaleReturn& r, const QList<CashierOption>& cashiers = {})
    {
        return test::await(repo.db().run(
            [&](Connection& c) { return ReprintSourceRepository::readReturn(c, r, cashiers); }));
    }
    Receipt saleReceipt(const Sale& s) { return SalesReprints::saleReceipt(s, readSale(s)); }
    Receipt returnReceipt(const SaleReturn& r) { return SalesReprints::returnReceipt(r, readReturn(r)); }

    // Refunds 450 for one tea, which is neither its unit price of 550 nor half of the line's 1000.
    // A receipt that worked the amount out again would therefore differ from the stored one.
    SaleReturn returnOneTea(const QString& method = u"cash"_s)
    {
        return returnGoods(sale, {returnOf(linesOf(sale)[0], 1, 450)}, method);
    }

    // A printer service on `spooler` with the stored settings, registered until `removeScope`,
    // whose picture step records each receipt.
    void registerPrinter(std::shared_ptr<Spooler> spooler)
    {
        auto service = std::make_shared<PrinterService>(std::move(spooler));
        // The hook records the receipt and then still draws it, so the spooler receives real
        // output.
        service->setReceiptRasterizerForTests(
            [this](const Receipt& receipt, const ReceiptLabels& labels,
                const std::optional<QString>& language, bool rightToLeft, bool showBarcode, int width) {
                printed.append(receipt);
                return rasterizeReceipt(receipt, labels, language, rightToLeft, showBarcode, width);
            });
        // Loads the printer settings into the service; any that a test needs must be stored before
        // this call.
        test::await(service->reloadConfig());
        // Registered under a scope, so a test can remove this service and register another on a
        // different spooler.
        services().registerScoped(kPrinterScope.toString(), service);
    }

    static constexpr QStringView kPrinterScope = u"reprint-printer";

    std::shared_ptr<test::RecordingNotificationSink> notifications
        = std::make_shared<test::RecordingNotificationSink>();
    QList<Receipt> printed;
    Product tea;
    Product cola;
    Customer huda;
    Sale sale;
    QString cashierName;
};

// Compares the receipt field by field with the sale from the set-up.
TEST_F(SalesReprintsTest, ASaleReprintRebuildsItsReceipt)
{
    const Receipt r = saleReceipt(sale);
    EXPECT_EQ(r.storeName, u"My Café"_s);
    EXPECT_EQ(r.number, sale.invoiceNo);
    EXPECT_EQ(r.date, sale.createdAt);
    EXPECT_EQ(r.cashierName, cashierName);
    EXPECT_EQ(r.customerName, u"Huda"_s);
    ASSERT_EQ(r.lines.size(), 2);
    // The line at its amount before the discount; the discount is the sale's whole one.
    EXPECT_EQ(r.lines[0],
        (ReceiptLine{u"Tea"_s, 2, 550, 1100, u"Large"_s, {{u"a1"_s, u"Extras"_s, u"Lemon"_s, 50}}}));
    EXPECT_EQ(r.lines[1], (ReceiptLine{u"Cola"_s, 1, 1000, 1000, std::nullopt, {}}));
    // The lines before the discount, 1100 + 1000; taking off the 100 gives the total of 2000.
    EXPECT_EQ(r.subtotal, 2100);
    EXPECT_EQ(r.discount, 100);
    EXPECT_EQ(r.total, 2000);
    // Two cash payments print as one row, labels in the order they first occur.
    EXPECT_EQ(r.payments, (ReceiptPayments{{u"Cash"_s, 1500}, {u"Card"_s, 500}}));
    EXPECT_EQ(r.change, 0);
    EXPECT_EQ(r.barcodeText, sale.invoiceNo);
    EXPECT_FALSE(r.isReturn);
    EXPECT_EQ(r.header, std::nullopt);
    EXPECT_EQ(r.footer, std::nullopt);
    EXPECT_EQ(r.orderInfo, std::nullopt);
}

TEST_F(SalesReprintsTest, TheSaleOpenInTheDetailPrintsWhatTheDetailHolds)
{
    // Taken before the rows are deleted: from then on this copy is the only place that still has
    // the lines and payments.
    const ShownSale shown{sale.id, linesOf(sale), test::await(repo.paymentsOfSale(sale.id))};
    const Receipt before = saleReceipt(sale);
    // With the rows gone, a receipt read from the tables would be empty, so an unchanged receipt
    // proves that the shown detail was used.
    test::await(repo.db().run([&](Connection& c) {
        c.remove(u"sale_payments"_s, u"sale_id = ?"_s, {sale.id});
        c.remove(u"sale_items"_s, u"sale_id = ?"_s, {sale.id});
    }));

    const Receipt fromDetail = SalesReprints::saleReceipt(sale, readSale(sale, shown));
    EXPECT_EQ(fromDetail, before);
    // The detail of another sale is no source for this one.
    const Receipt read
        = SalesReprints::saleReceipt(sale, readSale(sale, ShownSale{u"other"_s, shown.items, {}}));
    // The ids differ, so the two lines passed along are ignored and the tables are read, which by
    // now hold nothing for this sale.
    EXPECT_TRUE(read.lines.isEmpty());
    EXPECT_TRUE(read.payments.isEmpty());
}

TEST_F(SalesReprintsTest, StoreDetailsComeFromTheSettings)
{
    struct Case {
        std::optional<QString> name, address, phone;
        QString storeName;
        std::optional<QString> storeAddress, storePhone;
    };
    // Made once, before the settings change: both receipts take the store details at the time of
    // the reprint.
    const SaleReturn ret = returnOneTea();
    // The name is used as stored: " Corner " keeps its blanks and an empty name stays empty; only
    // a missing one becomes POS. Address and phone are trimmed, and one that is blank counts as
    // absent.
    for (const Case& c : {
             Case{std::nullopt, std::nullopt, std::nullopt, u"POS"_s, std::nullopt, std::nullopt},
             Case{u" Corner "_s, u"   "_s, u""_s, u" Corner "_s, std::nullopt, std::nullopt},
             Case{u""_s, u" 1 Main St "_s, u" 555-0100 "_s, u""_s, u"1 Main St"_s, u"555-0100"_s},
         }) {
        // Every case sets all three, so nothing is carried over from the case before.
        setSetting(u"store_name"_s, c.name);
        setSetting(u"store_address"_s, c.address);
        setSetting(u"store_phone"_s, c.phone);
        for (const Receipt& r : {saleReceipt(sale), returnReceipt(ret)}) {
            EXPECT_EQ(r.storeName, c.storeName);
            EXPECT_EQ(r.storeAddress, c.storeAddress);
            EXPECT_EQ(r.storePhone, c.storePhone);
        }
    }
}

TEST_F(SalesReprintsTest, TheCashierIsTheKnownOptionThenTheStoredUserThenTheUserId)
{
    // Has a row but is in no list of options, so the name can only come from the stored user.
    const User former = insertRawUser(u"former"_s, UserRole::cashier, false, u"Former Cashier"_s);
    struct Case {
        QString userId;
        QList<CashierOption> known;
        QString cashier;
    };
    // In order: the option wins over the stored name; a list without this user falls back to the
    // stored name; so does an empty list; an id with no row is printed itself.
    for (const Case& c : {
             Case{sale.userId, {{sale.userId, u"From the list"_s}}, u"From the list"_s},
             Case{sale.userId, {{u"someone"_s, u"Else"_s}}, cashierName},
             Case{former.id, {}, u"Former Cashier"_s},
             Case{u"gone-user"_s, {}, u"gone-user"_s},
         }) {
        // Only the copy is changed. The receipt follows the sale passed in and not the row stored
        // under its id.
        Sale s = sale;
        s.userId = c.userId;
        EXPECT_EQ(SalesReprints::saleReceipt(s, readSale(s, std::nullopt, c.known)).cashierName, c.cashier)
            << c.userId.toStdString();
    }
    Sale walkIn = sale;
    walkIn.customerId = std::nullopt;
    EXPECT_EQ(saleReceipt(walkIn).customerName, std::nullopt);
    // Unlike the cashier, a customer without a row is left out rather than printed as an id.
    walkIn.customerId = u"gone-customer"_s;
    EXPECT_EQ(saleReceipt(walkIn).customerName, std::nullopt);
}

TEST_F(SalesReprintsTest, AReturnReprintIsAReturnReceipt)
{
    const SaleReturn cash = returnOneTea();
    const Receipt r = returnReceipt(cash);
    EXPECT_EQ(r.number, cash.returnNo);
    EXPECT_EQ(r.date, cash.createdAt);
    EXPECT_EQ(r.cashierName, cashierName);
    EXPECT_EQ(r.customerName, u"Huda"_s);
    // The unit price is the 550 of the sale line while the amount is the 450 refunded; variant and
    // add-on come from the sale line too.
    EXPECT_EQ(r.lines,
        (QList<ReceiptLine>{{u"Tea"_s, 1, 550, 450, u"Large"_s, {{u"a1"_s, u"Extras"_s, u"Lemon"_s, 50}}}}));
    // Tax counts into the printed subtotal, as the receipt shows it in no field checked here.
    EXPECT_EQ(r.subtotal, cash.subtotal + cash.taxAmount);
    EXPECT_EQ(r.discount, 0);
    EXPECT_EQ(r.total, 450);
    EXPECT_EQ(r.payments, (ReceiptPayments{{u"Cash"_s, 450}}));
    EXPECT_EQ(r.change, 0);
    // Leads back to the sale, while number and barcode are those of the return.
    EXPECT_EQ(r.footer, u"Original invoice: "_s + sale.invoiceNo);
    EXPECT_EQ(r.barcodeText, cash.returnNo);
    EXPECT_TRUE(r.isReturn);

    // Takes back the second of the two teas; a third such return would find no unit left.
    const Receipt credit = returnReceipt(returnOneTea(u"credit"_s));
    EXPECT_EQ(credit.payments, (ReceiptPayments{{u"Credit"_s, 450}}));
    EXPECT_EQ(credit.change, 0);

    // The sale and its lines are gone: the fallback name without add-ons, and no footer of its own.
    SaleReturn orphan = cash;
    // Changes only the copy. The return's own lines are still found by its id, so quantity, price
    // and amount remain.
    orphan.saleId = u"gone-sale"_s;
    const Receipt lost = returnReceipt(orphan);
    EXPECT_EQ(lost.lines, (QList<ReceiptLine>{{u"Item"_s, 1, 550, 450, std::nullopt, {}}}));
    EXPECT_EQ(lost.footer, std::nullopt);
}

// The text layout with every control byte shown as <hex>, and the receipt's time as @date: the
// numbers and times are the day's, and the suite also runs in another time zone.
QString readable(const QByteArray& bytes, const QDateTime& time)
{
    QString out;
    for (const char byte : bytes) {
        // char may be signed, and bytes from 0x80 up would then compare as negative and print
        // wrongly.
        const auto b = static_cast<unsigned char>(byte);
        // Newlines and 0x20 to 0x7e stay as they are; 0x1b becomes <1b>. A character of several
        // bytes shows as one group per byte.
        out += (b == '\n' || (b >= 0x20 && b < 0x7f)) ? QString(QChar(char16_t(b)))
                                                      : u"<%1>"_s.arg(b, 2, 16, QChar(u'0'));
    }
    return out.replace(formatDateTime12h(time, u"en"_s), u"@date"_s);
}

// The stored receipt; with ZAVOD_UPDATE_GOLDEN set, `actual` is stored first.
QString golden(const QString& name, const QString& actual)
{
    QFile file(QStringLiteral(ZAVOD_TEST_DATA_DIR "/sales/golden/") + name);
    // With the variable set, the comparison that follows passes whatever the text is, since the
    // file has just been written from it.
    if (qEnvironmentVariableIsSet("ZAVOD_UPDATE_GOLDEN") && file.open(QIODevice::WriteOnly)) {
        file.write(actual.toUtf8());
        file.close();
    }
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. If the file is
    // missing, the text read is empty and the caller's comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST_F(SalesReprintsTest, TextLayoutsMatchTheGoldenReceipts)
{
    setSetting(u"store_name"_s, u"Corner Shop"_s);
    setSetting(u"store_address"_s, u"1 Main St"_s);
    // Fixed by name, so the control bytes in the text do not depend on stored settings.
    const EscPosCapabilityProfile profile = loadEscPosCapabilityProfile(u"default"_s);
    // The barcode would print the day's invoice number.
    PrinterConfig config;
    config.showBarcode = false;
    const SaleReturn ret = returnOneTea();
    QString saleText = readable(buildTextReceipt(saleReceipt(sale), config, profile, {}), sale.createdAt);
    QString returnText = readable(buildTextReceipt(returnReceipt(ret), config, profile, {}), ret.createdAt);
    // The return prints the invoice number in its footer, so both numbers need a placeholder.
    returnText.replace(sale.invoiceNo, u"@invoice"_s).replace(ret.returnNo, u"@return"_s);
    saleText.replace(sale.invoiceNo, u"@invoice"_s);
    EXPECT_EQ(saleText, golden(u"sale_reprint.txt"_s, saleText));
    EXPECT_EQ(returnText, golden(u"return_reprint.txt"_s, returnText));
    // These three also hold when the golden files are being rewritten and the comparisons above
    // cannot fail.
    EXPECT_TRUE(returnText.contains(u"*** RETURN RECEIPT ***"_s));
    EXPECT_TRUE(returnText.contains(u"REFUND"_s));
    EXPECT_TRUE(returnText.contains(u"Original invoice: @invoice"_s));
}

TEST_F(SalesReprintsTest, ReprintsGoToThePrinterAndStoreNothing)
{
    setSetting(u"printer_name"_s, u"Receipts"_s);
    auto spooler = std::make_shared<FakeSpooler>();
    registerPrinter(spooler);
    const SaleReturn ret = returnOneTea(u"credit"_s);
    // Taken after the return is stored, so only the reprints could make a difference.
    const test::ReturnState before = returnState();
    const int audit = auditCount();
    const SalesReprints reprints(repo.db());

    EXPECT_TRUE(test::await(reprints.reprintSale(sale, std::nullopt, {})));
    EXPECT_TRUE(test::await(reprints.reprintReturn(ret, {})));
    // One drawn receipt per reprint, in the order of the calls.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0].number, sale.invoiceNo);
    EXPECT_TRUE(printed[1].isReturn);
    // Shows that bytes got as far as the spooler and that the receipts were not merely drawn.
    EXPECT_FALSE(spooler->received().isEmpty());
    // A successful reprint is silent.
    EXPECT_TRUE(notifications->shown.isEmpty());
    EXPECT_EQ(returnState(), before);
    EXPECT_EQ(auditCount(), audit);
}

// Goes through three failures with a different cause each: no service, a refused connection and an
// unexpected exception.
TEST_F(SalesReprintsTest, AFailedReprintIsShownUnderItsTitle)
{
    const SaleReturn ret = returnOneTea();
    const test::ReturnState before = returnState();
    const SalesReprints reprints(repo.db());
    // value() gives a default notification for the index -1, so an empty list makes a comparison
    // fail instead of reading out of range.
    const auto lastShown = [this] {
        const Notification n = notifications->shown.value(notifications->shown.size() - 1);
        return std::pair{n.title, n.message};
    };

    // No printer service at all.
    EXPECT_FALSE(test::await(reprints.reprintSale(sale, std::nullopt, {})));
    EXPECT_EQ(
        lastShown(), std::pair(u"Could not reprint the receipt"_s, u"Printer service is not available"_s));

    // A network printer that refuses the connection: the printer's own message.
    setSetting(u"printer_mode"_s, u"lan"_s);
    setSetting(u"printer_ip"_s, u"127.0.0.1"_s);
    // A port on this machine with nothing listening, so the connection is refused without a real
    // printer.
    setSetting(u"printer_port"_s, QString::number(test::closedPort()));
    registerPrinter(std::make_shared<FakeSpooler>());
    EXPECT_FALSE(test::await(reprints.reprintReturn(ret, {})));
    EXPECT_EQ(lastShown().first, u"Could not reprint the return receipt"_s);
    // The wording of a connection error can differ between systems, so only its presence is
    // checked, and that it is not the general message.
    EXPECT_FALSE(lastShown().second.isEmpty());
    EXPECT_NE(lastShown().second, u"Unexpected error"_s);

    // Any other failure.
    services().removeScope(kPrinterScope.toString());
    // Stored before the new service is registered, which reads them once at that point.
    setSetting(u"printer_mode"_s, u"usb"_s);
    setSetting(u"printer_name"_s, u"Receipts"_s);
    registerPrinter(std::make_shared<BrokenSpooler>());
    EXPECT_FALSE(test::await(reprints.reprintSale(sale, std::nullopt, {})));
    // The text of the exception, "spooler crashed", does not reach the user.
    EXPECT_EQ(lastShown(), std::pair(u"Could not reprint the receipt"_s, u"Unexpected error"_s));

    // One notification for each failed reprint, none shown twice.
    EXPECT_EQ(notifications->shown.size(), 3);
    EXPECT_EQ(returnState(), before);
}

} // namespace
} // namespace zavod

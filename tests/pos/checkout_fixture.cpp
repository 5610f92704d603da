/*
 * This code prepares and inspects a checkout: it opens a shift, sets up a printer service and
 * reads back what a sale stored. Setup and reads go through the repositories and wait for each
 * result, so a test can use the values at once. The printer is registered in a scope of its own,
 * which the teardown removes again.
 */
#include "checkout_fixture.h"

#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "products/product_repository.h"
#include "sales/sale_repository.h"
#include "shifts/shift_repository.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Registration and removal have to use the same scope name, or the printer would stay registered
// after the test.
const QString kPrinterScope = u"checkout-printer"_s;

QString flag(bool on)
{
    // Settings are stored as text, so a switch is written as 1 or 0.
    return on ? u"1"_s : u"0"_s;
}

} // namespace

void CheckoutTest::TearDown()
{
    // Only tests that asked for a printer have one. It is closed and unregistered before the base
    // teardown runs.
    if (m_printer) {
        m_printer->close();
        services().removeScope(kPrinterScope);
        m_printer.reset();
    }
    PosTest::TearDown();
}

Shift CheckoutTest::openOwnerShift(qint64 openingCash)
{
    return await(ShiftRepository().openShift(openingCash, owner().id));
}

PrinterService& CheckoutTest::usePrinter(quint16 port, bool autoPrint, bool openDrawer)
{
    // The settings are written before the service is made to reload them; in the other order it
    // would work with the old ones.
    await(SettingsRepository().setMany({{u"printer_mode"_s, u"lan"_s}, {u"printer_ip"_s, u"127.0.0.1"_s},
        {u"printer_port"_s, QString::number(port)}, {u"auto_print_receipt"_s, flag(autoPrint)},
        {u"open_drawer_on_sale"_s, flag(openDrawer)}}));
    m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
    await(m_printer->reloadConfig());
    services().registerScoped(kPrinterScope, m_printer);
    return *m_printer;
}

PrinterService& CheckoutTest::useUsbPrinter(const QString& name, bool autoPrint, bool openDrawer)
{
    await(SettingsRepository().setMany({{u"printer_mode"_s, u"usb"_s}, {u"printer_name"_s, name},
        {u"auto_print_receipt"_s, flag(autoPrint)}, {u"open_drawer_on_sale"_s, flag(openDrawer)}}));
    m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
    await(m_printer->reloadConfig());
    // Registered last, so that whoever looks the service up finds it already configured.
    services().registerScoped(kPrinterScope, m_printer);
    return *m_printer;
}

QList<Sale> CheckoutTest::storedSales()
{
    return await(SaleRepository().listSales(SaleQuery{}, 1000)).items;
}

QList<SaleItem> CheckoutTest::storedItems(const QString& saleId)
{
    return await(SaleRepository().itemsOfSale(saleId));
}

QList<SalePayment> CheckoutTest::storedPayments(const QString& saleId)
{
    return await(SaleRepository().paymentsOfSale(saleId));
}

double CheckoutTest::stockOf(const QString& productId)
{
    const std::optional<Product> product = await(ProductRepository().getById(productId));
    // A missing product gives -1, which keeps it apart from one whose stock is 0.
    return product ? product->stockQty : -1;
}

QStringList CheckoutTest::errorMessages() const
{
    QStringList messages;
    for (const Notification& n : notifications()) {
        if (n.kind == NotificationKind::error) {
            messages << n.title + u": "_s + n.message;
        }
    }
    return messages;
}

} // namespace zavod::test

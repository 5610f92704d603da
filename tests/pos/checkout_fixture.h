#pragma once

#include "pos_fixture.h"
#include "printing/printer_service.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "shifts/shift.h"

#include <QList>
#include <QString>

#include <memory>

namespace zavod::test {

// The till with a checkout to make: `PosTest` plus the owner's open shift, a printer on a local
// port and reads of what a sale wrote.
class CheckoutTest : public PosTest {
public:
    void TearDown() override;

    // The owner's shift, opened through the repository; the controller sees it on its next load.
    Shift openOwnerShift(qint64 openingCash = 0);
    // A network printer at 127.0.0.1:`port` registered as the program's printer service, with
    // receipts printed and the drawer opened on sale as `autoPrint` and `openDrawer` say.
    PrinterService& usePrinter(quint16 port, bool autoPrint, bool openDrawer);
    // A USB printer named `name` (none chosen when empty), through a spooler in memory.
    PrinterService& useUsbPrinter(const QString& name, bool autoPrint, bool openDrawer);

    static QList<Sale> storedSales();
    static QList<SaleItem> storedItems(const QString& saleId);
    static QList<SalePayment> storedPayments(const QString& saleId);
    static double stockOf(const QString& productId);
    QStringList errorMessages() const;

private:
    std::shared_ptr<PrinterService> m_printer;
};

} // namespace zavod::test

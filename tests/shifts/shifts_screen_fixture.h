#pragma once

#include "core/money.h"
#include "shifts/shift.h"
#include "shifts/shift_repository.h"
#include "shifts/shifts_controller.h"
#include "users/screens_fixture.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace zavod {
class PrinterService;
}

namespace zavod::test {

// A fresh database with the start-up services, recorded notifications and the shifts screen's
// controller (made by `openScreen`, as the route makes it). Accounts: the first-run owner
// "admin" (signed in), the manager "mona" and the cashier "cara", all with `kPassword` except
// admin. Amounts show as "$" at two decimals.
class ShiftsScreenTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    ShiftsController& controller() { return *m_controller; }
    // Signs out whoever is signed in, then signs in as `username`; none signs in nobody.
    std::optional<User> switchTo(const std::optional<QString>& username);
    // A new controller for the signed-in user, opened, after its first loads.
    void openScreen();
    // Lets the pending change events reach the controller and its reloads finish.
    void settle();
    // Waits until neither the current shift nor the history is loading.
    void waitForLoads();

    // A shifts row written straight into the table, opened `minutesAgo` before now; a closed one
    // counted against 100.00 expected with `difference`.
    Shift insertShift(const QString& userId, int minutesAgo, ShiftStatus status = ShiftStatus::closed,
        qint64 difference = 0, std::optional<QString> notes = std::nullopt);
    // As `insertShift`, with the database's foreign key checks off, for a user that has no row.
    Shift insertOrphanShift(const QString& userId, int minutesAgo);
    // A completed sale of `shiftId` paid `amount` with `method`.
    void addSale(const QString& shiftId, const QString& userId, qint64 amount, const QString& method);

    // A printer service registered for the test, sending to a network printer on 127.0.0.1:`port`.
    PrinterService& usePrinter(quint16 port);
    // Points the registered printer service at another port.
    void movePrinter(quint16 port);

    ShiftRepository shifts;
    User admin;
    User mona;
    User cara;

private:
    std::unique_ptr<ShiftsController> m_controller;
    std::shared_ptr<PrinterService> m_printer;
    MoneySettings m_money;
    int m_invoices = 0;
};

} // namespace zavod::test

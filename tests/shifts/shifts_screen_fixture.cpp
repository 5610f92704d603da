/*
 * Sets up what a shifts screen test needs: three accounts, a controller, seeded shifts and sales,
 * and an optional printer. SetUp() leaves admin signed in with no screen open; tests seed their
 * rows, then call openScreen(), which replaces any earlier controller and waits until its loads
 * end. After a data change, settle() delivers the pending events and waits again. The printer is
 * registered in the service registry under a scope of its own, and TearDown() removes it there.
 * Money settings are global to the process, so they are saved, set to defaults and put back.
 */
#include "shifts_screen_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/printer_service.h"
#include "support/test_accounts.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kPrinterScope = u"shifts-screen-printer";
constexpr qint64 kExpected = 10000;

void insertRow(const QString& table, const QVariantMap& values)
{
    await(DatabaseService::instance().run([table, values](Connection& c) { c.insert(table, values); }));
}

// Builds a shift without storing it. A closed one lasts one minute and expects a fixed 10000
// whatever sales exist, so a difference of -300 gives a closing cash of 9700. An open one keeps
// the closing fields unset and ignores the difference and notes.
Shift shiftOf(const QString& userId, int minutesAgo, ShiftStatus status, qint64 difference,
    std::optional<QString> notes)
{
    const QDateTime now = Clock::current().now().toUTC();
    Shift shift;
    shift.id = newId();
    shift.userId = userId;
    shift.status = status;
    shift.openedAt = now.addSecs(-60 * qint64{minutesAgo});
    shift.openingCash = 5000;
    if (status == ShiftStatus::closed) {
        shift.closedAt = shift.openedAt.addSecs(60);
        shift.expectedCash = kExpected;
        shift.closingCash = kExpected + difference;
        shift.cashDifference = difference;
        shift.closingNotes = std::move(notes);
    }
    shift.createdAt = shift.openedAt;
    shift.updatedAt = shift.closedAt.value_or(shift.openedAt);
    return shift;
}

} // namespace

void ShiftsScreenTest::SetUp()
{
    ScreensTest::SetUp();
    m_money = currentMoneySettings();
    setCurrentMoneySettings(MoneySettings());
    mona = createUser(u"mona"_s, UserRole::manager, kPassword);
    cara = createUser(u"cara"_s, UserRole::cashier, kPassword);
    admin = signInAsOwner();
    clearNotifications();
}

// The controller goes first, while the services it uses are still there. Both blocks are
// conditional because a test may open no screen or use no printer.
void ShiftsScreenTest::TearDown()
{
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    if (m_printer) {
        m_printer->close();
        services().removeScope(kPrinterScope.toString());
        m_printer.reset();
    }
    setCurrentMoneySettings(m_money);
    ScreensTest::TearDown();
}

// The old session always ends first, and without a name nobody is signed in afterwards. Admin has
// the initial owner password; any other name must belong to an account created with kPassword.
std::optional<User> ShiftsScreenTest::switchTo(const std::optional<QString>& username)
{
    await(session().logout());
    if (!username) {
        return std::nullopt;
    }
    const QString password = *username == u"admin"_s ? initialOwnerPassword() : kPassword;
    return await(signInKnown(session(), *username, password));
}

void ShiftsScreenTest::openScreen()
{
    if (m_controller) {
        m_controller->close();
    }
    m_controller = std::make_unique<ShiftsController>();
    m_controller->open();
    waitForLoads();
}

// Polls both flags because the panel and the history load separately. A timeout fails the test,
// but the fatal assertion returns only from this function, so the caller carries on.
void ShiftsScreenTest::waitForLoads()
{
    ASSERT_TRUE(
        waitFor([this] { return !controller().busy.value() && !controller().historyLoading.value(); }));
}

void ShiftsScreenTest::settle()
{
    // Events come first because they are what starts the reloads. Waiting before delivering them
    // could find both flags already clear.
    deliverEvents();
    waitForLoads();
}

Shift ShiftsScreenTest::insertShift(const QString& userId, int minutesAgo, ShiftStatus status,
    qint64 difference, std::optional<QString> notes)
{
    const Shift shift = shiftOf(userId, minutesAgo, status, difference, std::move(notes));
    insertRow(u"shifts"_s, shift.toRow());
    return shift;
}

Shift ShiftsScreenTest::insertOrphanShift(const QString& userId, int minutesAgo)
{
    const Shift shift = shiftOf(userId, minutesAgo, ShiftStatus::closed, 0, std::nullopt);
    await(DatabaseService::instance().run([row = shift.toRow()](Connection& c) {
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.insert(u"shifts"_s, row);
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));
    return shift;
}

// One payment covers the whole sale, with no change. No event is raised here, so a test that
// expects an open screen to react emits the sales event itself.
void ShiftsScreenTest::addSale(
    const QString& shiftId, const QString& userId, qint64 amount, const QString& method)
{
    const QString id = newId();
    const QString now = nowIso();
    insertRow(u"sales"_s,
        {
            {u"id"_s, id},
            {u"invoice_no"_s, u"INV-S-%1"_s.arg(++m_invoices, 4, 10, QChar(u'0'))},
            {u"user_id"_s, userId},
            {u"shift_id"_s, shiftId},
            {u"status"_s, u"completed"_s},
            {u"subtotal"_s, amount},
            {u"total"_s, amount},
            {u"paid_amount"_s, amount},
            {u"change_amount"_s, 0},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    insertRow(u"sale_payments"_s,
        {{u"id"_s, newId()}, {u"sale_id"_s, id}, {u"method"_s, method}, {u"amount"_s, amount},
            {u"created_at"_s, now}});
}

// The settings are stored before the configuration is reloaded, and the service is registered once
// it is configured. Pass a closed port to make printing fail.
PrinterService& ShiftsScreenTest::usePrinter(quint16 port)
{
    await(SettingsRepository().setMany({{u"printer_mode"_s, u"lan"_s}, {u"printer_ip"_s, u"127.0.0.1"_s},
        {u"printer_port"_s, QString::number(port)}}));
    m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
    await(m_printer->reloadConfig());
    services().registerScoped(kPrinterScope.toString(), m_printer);
    return *m_printer;
}

// Keeps the same registered service and changes only its port, so usePrinter() must have been
// called before.
void ShiftsScreenTest::movePrinter(quint16 port)
{
    await(SettingsRepository().set(u"printer_port"_s, QString::number(port)));
    await(m_printer->reloadConfig());
}

} // namespace zavod::test

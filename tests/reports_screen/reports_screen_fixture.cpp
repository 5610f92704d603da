/*
 * Prepares a reports controller to be tested without a real screen. Recording and scripted
 * services are registered and the clock is set before a controller can exist, and helpers write
 * the sales, customers and stock it will report on. A test fills the database, calls
 * openController and then reads the controller, the notifications or the dialogs; controller() may
 * only be used after openController.
 */
#include "reports_screen_fixture.h"

#include "core/service_registry.h"
#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void ReportsScreenTest::SetUp()
{
    ReportsTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // A plain pointer without ownership: the local shared pointer ends with this function, so the
    // registry's share has to keep the sink alive. The dialogs below work the same way.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogs.get();
    services().registerPermanent<DialogService>(dialogs);
    m_clock = std::make_unique<ScopedFakeClock>(QDateTime(kToday, QTime(14, 0)).toUTC());
    deliverEvents();
}

void ReportsScreenTest::TearDown()
{
    // The controller goes first, while the clock and services it was opened with are still in
    // place.
    closeController();
    m_clock.reset();
    m_sink = nullptr;
    m_dialogs = nullptr;
    ReportsTest::TearDown();
}

ReportsController& ReportsScreenTest::openController()
{
    closeController();
    m_controller = std::make_unique<ReportsController>();
    m_controller->open();
    settle();
    return *m_controller;
}

void ReportsScreenTest::closeController()
{
    if (m_controller) {
        m_controller->close();
        m_controller.reset();
    }
}

void ReportsScreenTest::settle()
{
    // One round can start work that only a later round finishes, so the events are delivered a
    // fixed six times.
    for (int i = 0; i < 6; ++i) {
        deliverEvents();
    }
}

void ReportsScreenTest::run(QCoro::Task<> task)
{
    await(std::move(task));
    settle();
}

void ReportsScreenTest::sql(const QString& statement, const SqlArgs& args)
{
    // The lambda holds its own copies, so it does not depend on the caller's references.
    await(DatabaseService::instance().run([statement, args](Connection& c) { c.execute(statement, args); }));
}

void ReportsScreenTest::addSaleAt(const QDateTime& at, const QString& productId, qint64 total, qint64 cost)
{
    ShopHistory history;
    history.sales.append(sale(at, u"completed"_s, {line(productId, 1, total, cost)}));
    write(history);
}

void ReportsScreenTest::addDebtors(int count)
{
    for (int i = 1; i <= count; ++i) {
        FixtureParty customer;
        // Padding to three digits makes name order follow the number: customer 7 is "Customer 007"
        // and owes 7.
        customer.name = u"Customer %1"_s.arg(i, 3, 10, QChar(u'0'));
        customer.balance = i;
        addCustomer(customer);
    }
}

void ReportsScreenTest::addStockItems(int count, qint64 cost)
{
    for (int i = 1; i <= count; ++i) {
        FixtureItem item;
        item.productName = u"Item %1"_s.arg(i, 3, 10, QChar(u'0'));
        item.stock = 1;
        item.cost = cost;
        item.price = cost * 2;
        addItem(item);
    }
}

} // namespace zavod::test

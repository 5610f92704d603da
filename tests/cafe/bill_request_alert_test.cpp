/*
 * Tests the service that reacts to a table asking for its bill: it warns with a sound and, when a
 * setting allows, prints the bill and marks the order billed. A test writes settings, may register
 * a printer, creates an order and calls requestBill; the service hears of it through the change
 * bus and works asynchronously. Expected effects are therefore awaited with waitFor, and expected
 * absences are checked after settle(). Results are read from the recorded notifications, the sound
 * counter, the order status, the audit log and the printer double.
 */
#include "cafe/bill_request_alert_service.h"
#include "core/actor.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "data/settings_repository.h"
#include "order_fixture.h"
#include "platform/fake_alert_sound.h"
#include "platform/fake_spooler.h"
#include "printing/printer_service.h"
#include "support/log_capture.h"
#include "support/loopback_printer.h"
#include "support/recording_notification_sink.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A spooler whose jobs wait at their first step until the test opens the gate, so a test can
// act while a bill is printing.
class GatedSpooler final : public Spooler {
public:
    // The gate stays open once opened, so later jobs pass straight through. The flag changes under
    // the mutex so that a waiting job cannot miss the wake-up.
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool entered() const { return m_entered; }
    FakeSpooler& inner() { return m_inner; }

    std::optional<SpoolerHandle> openPrinter(const QString& name) override
    {
        // Set before the wait, so the test can see that a job has arrived while it is still held.
        // It is atomic because the test reads it without taking the mutex.
        m_entered = true;
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wake-ups and returns at once when open() was
        // called earlier.
        m_changed.wait(lock, [this] { return m_open; });
        return m_inner.openPrinter(name);
    }
    bool startDocument(SpoolerHandle printer, const QString& documentName, const QString& dataType) override
    {
        return m_inner.startDocument(printer, documentName, dataType);
    }
    bool startPage(SpoolerHandle printer) override { return m_inner.startPage(printer); }
    std::optional<qint64> write(SpoolerHandle printer, QByteArrayView data) override
    {
        return m_inner.write(printer, data);
    }
    bool endPage(SpoolerHandle printer) override { return m_inner.endPage(printer); }
    bool endDocument(SpoolerHandle printer) override { return m_inner.endDocument(printer); }
    bool closePrinter(SpoolerHandle printer) override { return m_inner.closePrinter(printer); }
    std::optional<QStringList> enumeratePrinters() override { return m_inner.enumeratePrinters(); }
    quint32 lastError() const override { return m_inner.lastError(); }

private:
    FakeSpooler m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::atomic<bool> m_entered = false;
};

// A café till with the alert service as start-up registers it, a fake sound, a recording
// notification sink and, when a test asks for it, a printer service sending to a loopback printer.
class BillRequestAlertTest : public test::OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        m_sink = sink.get();
        services().registerPermanent<NotificationSink>(sink);
        // Written before the mode service starts, so that its init() already reads the café mode.
        setSetting(u"business_mode"_s, u"cafe"_s);
        m_mode = std::make_shared<BusinessModeService>();
        test::await(m_mode->init());
        services().registerPermanent(m_mode);
        m_sound = std::make_shared<FakeAlertSound>();
        m_service = std::make_shared<BillRequestAlertService>(m_sound);
        test::await(m_service->init());
        services().registerPermanent(m_service);
        test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
        // Drops whatever start-up and sign-in reported, so that each test counts from zero.
        m_sink->shown.clear();
    }

    void TearDown() override
    {
        m_sink = nullptr;
        OrderTest::TearDown();
    }

    void setSetting(const QString& key, const std::optional<QString>& value)
    {
        // No value means the row is removed, which lets a test tell a missing setting from one
        // that is set to something else.
        if (value) {
            test::await(SettingsRepository().set(key, *value));
        } else {
            exec(u"DELETE FROM app_settings WHERE key = '"_s + key + u"'"_s);
        }
    }

    // The printer service on a loopback port (or a closed one), registered as start-up does.
    void usePrinter(quint16 port)
    {
        test::await(SettingsRepository().setMany({{u"printer_mode"_s, u"lan"_s},
            {u"printer_ip"_s, u"127.0.0.1"_s}, {u"printer_port"_s, QString::number(port)}}));
        auto printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());
        // The configuration is loaded after the settings are stored, otherwise the service would
        // not see this port.
        test::await(printer->reloadConfig());
        services().registerPermanent(printer);
    }

    // A dine-in order on a new table with one line, served by a waiter of that full name.
    Order tableOrder(const QString& table, const std::optional<QString>& waiterName = std::nullopt)
    {
        Order order = openTable(table, {line(cola, 2)});
        if (waiterName) {
            // The username is the full name in lower case: "Sara" gets the account "sara", while
            // the alert is expected to show "Sara".
            const Waiter waiter = addWaiter(waiterName->toLower(), std::nullopt, *waiterName);
            order = test::await(orders.assignWaiter(order.id, waiter.id, user()));
        }
        return order;
    }

    // Lets every reaction of the service run its database steps to the end.
    void settle()
    {
        // A reaction alternates between database work and events on this thread, so one pass is
        // not enough. Each round waits for an empty database job and then runs the events that
        // work has posted, which lets the next step start. Eight rounds bound how long a chain is
        // followed.
        for (int round = 0; round < 8; ++round) {
            test::await(DatabaseService::instance().run([](Connection&) {}));
            test::drainEvents();
        }
    }

    QList<Notification> notices() const { return m_sink->shown; }
    void clearNotices() { m_sink->shown.clear(); }
    QList<Notification> warnings() const
    {
        QList<Notification> result;
        for (const Notification& n : m_sink->shown) {
            // Warnings are the bill requests themselves; a failed print is recorded as an error
            // and is left out here.
            if (n.kind == NotificationKind::warning) {
                result.append(n);
            }
        }
        return result;
    }
    int sounds() const { return m_sound->played(); }
    BillRequestAlertService& service() { return *m_service; }

private:
    test::RecordingNotificationSink* m_sink = nullptr;
    std::shared_ptr<BusinessModeService> m_mode;
    std::shared_ptr<FakeAlertSound> m_sound;
    std::shared_ptr<BillRequestAlertService> m_service;
};

// Both the domain and the action have to match: the same action under tables does not count, nor
// does another action under orders. An event without an order id is still recognised here, and the
// handler has to cope with the empty id.
TEST_F(BillRequestAlertTest, OnlyOrderBillRequestEventsCount)
{
    struct Case {
        DataChangeEvent event;
        bool counts;
    };
    const Case cases[] = {
        {{DataDomain::orders, u"order.bill_request"_s, u"o1"_s}, true},
        {{DataDomain::orders, u"order.bill_request"_s, std::nullopt}, true},
        {{DataDomain::orders, u"order.bill_print"_s, u"o1"_s}, false},
        {{DataDomain::orders, u"order.item_add"_s, u"o1"_s}, false},
        {{DataDomain::tables, u"order.bill_request"_s, u"t1"_s}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBillRequestEvent(c.event), c.counts)
            << dataDomainName(c.event.domain).toStdString() << " " << c.event.action.toStdString();
    }
}

TEST_F(BillRequestAlertTest, TheWarningNamesTheTableOrTheShortNumberAndTheWaiterOrADash)
{
    const Order dineIn = tableOrder(u"T5"_s, u"Sara"_s);
    OrderDraft draft;
    draft.orderType = u"takeaway"_s;
    const Order takeaway = test::await(orders.createOrder(user(), draft, {line(tea, 1)}));
    // Gives the order a known number, so that the expected text can be fixed: ORD-20260314-0012 is
    // shown as #0012.
    exec(u"UPDATE orders SET order_no = 'ORD-20260314-0012' WHERE id = '"_s + takeaway.id + u"'"_s);
    struct Case {
        QString orderId;
        QString text;
    };
    const Case cases[] = {
        {dineIn.id, u"T5 asked for the bill (Sara)."_s},
        {takeaway.id, u"#0012 asked for the bill (\u2014)."_s},
    };
    for (const Case& c : cases) {
        const qsizetype before = warnings().size();
        // Notices pile up over the cases, so each one waits for a single warning more than before.
        // The sounds run in step: 1 after the dine-in order, 2 after the takeaway.
        test::await(orders.requestBill(c.orderId, user()));
        ASSERT_TRUE(test::waitFor([&] { return warnings().size() == before + 1; })) << c.text.toStdString();
        EXPECT_EQ(warnings().last().title, u"Bill requested"_s);
        // The title is compared both with the literal English and with the translation key, so a
        // wrong key and a changed text are both noticed.
        EXPECT_EQ(warnings().last().title, trKey(u"cafe.alert.billTitle"_s));
        EXPECT_EQ(warnings().last().message, c.text);
        EXPECT_EQ(sounds(), before + 1);
    }
    settle();
    // Nothing prints without the setting: both orders still wait for their bills.
    EXPECT_EQ(orderStatus(dineIn.id), u"bill_requested"_s);
    EXPECT_EQ(orderStatus(takeaway.id), u"bill_requested"_s);
    // Counts notices of every kind, so an unexpected error beside the two warnings would fail
    // here.
    EXPECT_EQ(notices().size(), 2);
}

TEST_F(BillRequestAlertTest, TheBillPrintsAndTheOrderIsBilledOnlyWhenTheSettingIsExactlyOne)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    struct Case {
        std::optional<QString> setting;
        bool prints;
    };
    // Only the exact text "1" turns printing on. "true" and a missing row behave like "0".
    const Case cases[] = {
        {u"1"_s, true},
        {u"0"_s, false},
        {u"true"_s, false},
        {std::nullopt, false},
    };
    int jobs = 0;
    int table = 0;
    for (const Case& c : cases) {
        const std::string name = c.setting.value_or(u"<no row>"_s).toStdString();
        setSetting(u"print_bill_on_request"_s, c.setting);
        // A new table for each case, T1 to T4, so that the table counter is also the number of
        // warnings expected so far.
        const Order order = tableOrder(u"T%1"_s.arg(++table));
        test::await(orders.requestBill(order.id, user()));
        ASSERT_TRUE(test::waitFor([&] { return warnings().size() == table; })) << name;
        if (c.prints) {
            // Only the first case gets here, so the expected job count rises to 1 and stays there
            // for the others.
            ASSERT_TRUE(printer.waitForJobs(++jobs)) << name;
            // The audit entry is written after the status, so the wait covers both.
            ASSERT_TRUE(test::waitFor([&] {
                return orderStatus(order.id) == u"billed"_s && !auditRows(u"order.bill_print"_s).isEmpty();
            })) << name;
            const QList<AuditLogEntry> printed = auditRows(u"order.bill_print"_s);
            ASSERT_EQ(printed.size(), 1) << name;
            EXPECT_EQ(printed.last().entityId, order.id);
            EXPECT_EQ(printed.last().username, u"admin"_s);
        } else {
            // Nothing signals that printing was skipped, so the service is given time to act
            // before its absence is checked.
            settle();
            EXPECT_EQ(orderStatus(order.id), u"bill_requested"_s) << name;
            EXPECT_EQ(printer.finishedJobs(), jobs) << name;
        }
    }
    EXPECT_FALSE(printer.received().isEmpty());
    EXPECT_EQ(auditRows(u"order.bill_print"_s).size(), 1);
}

TEST_F(BillRequestAlertTest, WithNobodySignedInTheBillStillPrintsSilentlyUnderPos)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    setSetting(u"print_bill_on_request"_s, u"1"_s);
    const Order order = tableOrder(u"T5"_s, u"Sara"_s);
    // Signed out only after the table and waiter are set up, and the notices are cleared
    // afterwards so that nothing from the set-up is counted.
    test::await(session().logout());
    clearNotices();

    test::await(orders.requestBill(order.id, user()));
    // Waiting for the job alone would not do, because the status and the audit entry are written
    // after it.
    ASSERT_TRUE(printer.waitForJobs(1));
    ASSERT_TRUE(test::waitFor(
        [&] { return orderStatus(order.id) == u"billed"_s && !auditRows(u"order.bill_print"_s).isEmpty(); }));
    const QList<AuditLogEntry> printed = auditRows(u"order.bill_print"_s);
    ASSERT_EQ(printed.size(), 1);
    // Marked by the till itself ("POS", no account), which the audit trail records as "system".
    EXPECT_EQ(currentActor().name, u"POS"_s);
    EXPECT_EQ(printed.last().userId, std::nullopt);
    EXPECT_EQ(printed.last().username, u"system"_s);
    // Lets a late alert arrive before the sound and the notices are checked to be absent.
    settle();
    EXPECT_EQ(sounds(), 0);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(BillRequestAlertTest, InRetailModeNothingHappens)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    setSetting(u"print_bill_on_request"_s, u"1"_s);
    const Order order = tableOrder(u"T5"_s, u"Sara"_s);
    setSetting(u"business_mode"_s, u"retail"_s);
    // The mode service picks up the changed setting asynchronously. A request made too early would
    // still be handled as in a café.
    ASSERT_TRUE(test::waitFor([] { return !cafeFeaturesEnabled(); }));

    test::await(orders.requestBill(order.id, user()));
    settle();
    EXPECT_EQ(sounds(), 0);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(printer.finishedJobs(), 0);
    // The request itself still changes the order; only the alert and the print depend on the mode.
    EXPECT_EQ(orderStatus(order.id), u"bill_requested"_s);
}

TEST_F(BillRequestAlertTest, AnOfflinePrinterLeavesTheOrderWaitingWithALogLineAndAnError)
{
    // Nothing listens on this port, so the connection fails although printing is switched on.
    usePrinter(test::closedPort());
    setSetting(u"print_bill_on_request"_s, u"1"_s);
    const Order order = tableOrder(u"T5"_s, u"Sara"_s);
    // Capturing starts before the request, so that the log line cannot be written too early to be
    // seen.
    test::ScopedLogCapture log;

    test::await(orders.requestBill(order.id, user()));
    const auto failed = [this] {
        for (const Notification& n : notices()) {
            if (n.kind == NotificationKind::error) {
                return true;
            }
        }
        return false;
    };
    // The error follows the failed print attempt, so waiting for it also covers the earlier
    // warning.
    ASSERT_TRUE(test::waitFor(failed));
    const Notification error = notices().last();
    EXPECT_EQ(error.title, u"Bill requested"_s);
    EXPECT_EQ(
        error.message, u"The bill could not be printed automatically. Print it from the order screen."_s);
    EXPECT_EQ(error.message, trKey(u"cafe.alert.billPrintFailed"_s));
    // The warning came first, with the sound.
    ASSERT_EQ(notices().size(), 2);
    EXPECT_EQ(notices().first().kind, NotificationKind::warning);
    EXPECT_EQ(sounds(), 1);
    bool logged = false;
    for (const QString& line : log.texts(QtWarningMsg)) {
        logged = logged || line.startsWith(u"Bill request alert failed: "_s);
    }
    EXPECT_TRUE(logged);
    // Checked after further rounds, so a late change of status or a late audit entry would also be
    // caught.
    settle();
    EXPECT_EQ(orderStatus(order.id), u"bill_requested"_s);
    EXPECT_TRUE(auditRows(u"order.bill_print"_s).isEmpty());
}

TEST_F(BillRequestAlertTest, AnOrderChangedWhileItsBillPrintsIsNotMarkedPrinted)
{
    const auto spooler = std::make_shared<GatedSpooler>();
    // The usb mode sends the job through the spooler instead of a network port, which is what lets
    // the gate hold it.
    test::await(SettingsRepository().setMany({{u"printer_mode"_s, u"usb"_s},
        {u"printer_name"_s, u"Counter"_s}, {u"print_bill_on_request"_s, u"1"_s}}));
    auto printer = std::make_shared<PrinterService>(spooler);
    test::await(printer->reloadConfig());
    services().registerPermanent(printer);
    const Order order = tableOrder(u"T5"_s);

    test::await(orders.requestBill(order.id, user()));
    // Once the job has reached the spooler its bill is already made, so the line added next cannot
    // be part of it.
    ASSERT_TRUE(test::waitFor([&] { return spooler->entered(); }));
    // A phone adds a line while the bill, made without it, is on its way to the printer.
    test::await(orders.addItems(order.id, {line(tea, 1)}, user()));
    spooler->open();
    // The recorded "close" shows that the held job ran to its end. settle() then gives the service
    // time to compare the order with the one it printed.
    ASSERT_TRUE(test::waitFor([&] { return spooler->inner().calls().contains(u"close"_s); }));
    settle();

    // Adding a line set the order back to open, and the finished print must not turn it into
    // billed, since the paper lacks that line.
    EXPECT_EQ(orderStatus(order.id), u"open"_s);
    EXPECT_TRUE(auditRows(u"order.bill_print"_s).isEmpty());
    // A bill overtaken by a change is not a failed print, so staff get no error.
    for (const Notification& n : notices()) {
        EXPECT_NE(n.kind, NotificationKind::error) << n.message.toStdString();
    }

    // Unchanged since it was read, a printed bill still marks its order.
    test::await(orders.requestBill(order.id, user()));
    // The gate is still open, so this second job passes without waiting.
    ASSERT_TRUE(test::waitFor([&] { return orderStatus(order.id) == u"billed"_s; }));
}

TEST_F(BillRequestAlertTest, AnOrderNoLongerWaitingForItsBillIsLeftAlone)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    setSetting(u"print_bill_on_request"_s, u"1"_s);
    // With the subscription closed, the requests below start no reaction of their own. The handler
    // can then be called by hand once each order has left the waiting state.
    service().close();
    EXPECT_FALSE(service().isSubscribed());

    // A line added after the request, before the handler ran, reopens the order.
    const Order reopened = tableOrder(u"T1"_s);
    test::await(orders.requestBill(reopened.id, user()));
    test::await(orders.addItems(reopened.id, {line(tea, 1)}, user()));
    // Confirms the precondition: the added line took the order out of bill_requested.
    ASSERT_EQ(orderStatus(reopened.id), u"open"_s);
    // Already printed, or gone altogether.
    const Order billed = tableOrder(u"T2"_s);
    test::await(orders.requestBill(billed.id, user()));
    test::await(orders.markBillPrinted(billed.id, user()));

    // Four ids with nothing to do: an order open again, one already billed, one that does not
    // exist and an event without an id. Each must end without an alert or a print.
    for (const std::optional<QString>& id : {std::optional(reopened.id), std::optional(billed.id),
             std::optional(u"missing"_s), std::optional<QString>()}) {
        test::await(service().onBillRequested(id));
    }
    settle();
    EXPECT_EQ(sounds(), 0);
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_EQ(printer.finishedJobs(), 0);
    EXPECT_EQ(orderStatus(reopened.id), u"open"_s);
}

TEST_F(BillRequestAlertTest, ABurstOfRequestsGivesOneAlertEachAndThePrintedEventIsIgnored)
{
    QList<Order> burst;
    for (const QString& table : {u"T1"_s, u"T2"_s, u"T3"_s}) {
        burst.append(tableOrder(table));
    }
    // Started together, so their events follow each other well within the bus's debounce time.
    std::vector<QCoro::Task<Order>> requests;
    // All three tasks are created before any is awaited. Awaiting each in turn would space the
    // events out and lose the burst.
    for (const Order& order : burst) {
        requests.push_back(orders.requestBill(order.id, user()));
    }
    for (QCoro::Task<Order>& request : requests) {
        test::await(std::move(request));
    }
    ASSERT_TRUE(test::waitFor([this] { return warnings().size() == 3; }));
    QStringList texts;
    for (const Notification& n : warnings()) {
        texts.append(n.message);
    }
    // The alerts may arrive in any order, so the texts are sorted before they are compared.
    texts.sort();
    EXPECT_EQ(texts,
        (QStringList{u"T1 asked for the bill (\u2014)."_s, u"T2 asked for the bill (\u2014)."_s,
            u"T3 asked for the bill (\u2014)."_s}));
    EXPECT_EQ(sounds(), 3);

    // The printed-bill event of an order that still waits is not a request.
    bus().emitChange(DataDomain::orders, u"order.bill_print"_s, burst.first().id);
    settle();
    EXPECT_EQ(warnings().size(), 3);

    // Once closed, the service hears nothing more.
    service().close();
    // The request is a valid one that would have alerted before the close, so unchanged counts
    // show that the subscription has ended.
    const Order later = tableOrder(u"T4"_s);
    test::await(orders.requestBill(later.id, user()));
    settle();
    EXPECT_EQ(warnings().size(), 3);
    EXPECT_EQ(sounds(), 3);
}

} // namespace
} // namespace zavod

/*
 * Checks how a reported phone call becomes one call_logs row, one published call and one change
 * event, and how the caller's customer, open orders and sales get attached to it. The fixture puts
 * in its own clock, registers the service and collects each published call in a list. Many tests
 * then go through reportIncomingCall and compare the id it returns with the rows and that list.
 * Some break the database on purpose, with a trigger or a renamed table, to tell a failed write
 * from a failed lookup. Others drive the repositories or the client id memory directly.
 */
#include "cafe/incoming_call_service.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "orders_board_fixture.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Wall time moves a millisecond at each reading so rows keep their order; the monotonic time
// moves only when the test says.
class ReportClock final : public Clock {
public:
    QDateTime now() const override
    {
        // fetch_add returns the count from before the addition, so the first reading is
        // 10:00:00.000 UTC and the second 10:00:00.001. The counter is atomic so that readings on
        // different threads still differ, and mutable because now() is const.
        return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).addMSecs(m_reads.fetch_add(1));
    }
    qint64 monotonicMs() const override { return m_monotonic.load(); }
    void advanceMs(qint64 ms) { m_monotonic += ms; }

private:
    mutable std::atomic<qint64> m_reads{0};
    std::atomic<qint64> m_monotonic{1'000'000};
};

// A café database with the call service registered as start-up registers it, every published
// call recorded.
class IncomingCallServiceTest : public test::OrdersBoardTest {
protected:
    void SetUp() override
    {
        OrdersBoardTest::SetUp();
        // The clock goes in before the service is built, so everything the service times from its
        // start on uses m_clock.
        Clock::setCurrent(&m_clock);
        auto service = std::make_shared<IncomingCallService>();
        // This raw pointer owns nothing. It stays usable because the registry holds the service
        // after the local shared pointer is gone.
        m_service = service.get();
        test::await(service->init());
        services().registerPermanent(service);
        // m_context is the receiver, so the lambda runs in its thread and the connection ends when
        // it is destroyed.
        QObject::connect(m_service, &IncomingCallService::incomingCall, &m_context,
            [this](const IncomingCall& call) { published.append(call); });
        // Drops whatever set-up itself announced, so tests that count events see only their own.
        events.clear();
    }

    void TearDown() override
    {
        // m_clock is a member of this fixture, so the global pointer to it must be gone before the
        // fixture is destroyed.
        Clock::setCurrent(nullptr);
        OrdersBoardTest::TearDown();
    }

    // Waits for the whole report. The tests read `published` straight after it, so they rely on
    // the signal having been delivered by the time this returns.
    QString report(
        const std::optional<QString>& clientId, const std::optional<QString>& device, const QString& phone)
    {
        return test::await(reportIncomingCall(clientId, device, phone));
    }

    int callRows() { return int(rows(u"SELECT id FROM call_logs"_s).size()); }

    // Writes the sale row directly, which lets a test choose its time and so its place in a
    // newest-first list. The invoice number is built from the new id to keep it distinct, and a
    // missing customer is stored as NULL.
    QString insertSale(const std::optional<QString>& customerId, const QDateTime& at, qint64 total)
    {
        const QString id = newId();
        const QString userId = owner().id;
        const QVariantMap values{{u"id"_s, id}, {u"invoice_no"_s, u"INV-"_s + id},
            {u"customer_id"_s, customerId ? QVariant(*customerId) : QVariant()}, {u"user_id"_s, userId},
            {u"subtotal"_s, total}, {u"total"_s, total}, {u"created_at"_s, dateParam(at)},
            {u"updated_at"_s, dateParam(at)}};
        test::await(
            DatabaseService::instance().run([values](Connection& c) { c.insert(u"sales"_s, values); }));
        return id;
    }

    IncomingCall bareCall(const QString& phone, const std::optional<Customer>& customer = std::nullopt)
    {
        IncomingCall call;
        call.id = newId();
        call.phone = phone;
        call.receivedAt = m_clock.now();
        call.customer = customer;
        return call;
    }

    CallLogRepository callLog;
    ReportClock m_clock;
    QObject m_context;
    IncomingCallService* m_service = nullptr;
    QList<IncomingCall> published;
};

TEST_F(IncomingCallServiceTest, OneClientCallIdOverBothTransportsIsOneCallOneRowOnePublishedCall)
{
    const QString first = report(u"c1"_s, u"Front phone"_s, u"0770 123 4567"_s);
    // The same call again over the other transport, after the number's window has passed.
    m_clock.advanceMs(60'000);
    // Only the client id can tie this report to the first one now.
    const QString again = report(u"c1"_s, u"Front phone"_s, u"0770 123 4567"_s);

    EXPECT_EQ(again, first);
    EXPECT_EQ(callRows(), 1);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().id, first);
    EXPECT_EQ(published.first().deviceName, u"Front phone"_s);
    // The second report must not write at all, so a single create event is left, and it names the
    // id that both callers got.
    const QList<DataChangeEvent> calls = eventsOf(DataDomain::calls);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().action, u"call.create"_s);
    EXPECT_EQ(calls.first().entityId, first);
}

TEST_F(IncomingCallServiceTest, TheSameNumberWithinTenSecondsFromAnotherDeviceIsTheSameCall)
{
    const QString first = report(std::nullopt, u"Phone A"_s, u"0770 123 4567"_s);
    m_clock.advanceMs(9'000);
    // Both spellings end in the same nine digits, 701234567, so they count as one number although
    // the text, the device and the client id all differ.
    const QString repeat = report(u"b-7"_s, u"Phone B"_s, u"+964 770 123 4567"_s);
    EXPECT_EQ(repeat, first);
    EXPECT_EQ(callRows(), 1);
    EXPECT_EQ(published.size(), 1);
    // The repeat's own id now names the call too.
    EXPECT_TRUE(m_service->remembersClientCallId(u"b-7"_s));

    m_clock.advanceMs(2'000); // 11 s after the first
    // The window runs from the first report and is not renewed by a repeat. If the repeat at 9 s
    // had restarted it, this report only 2 s later would still be the same call.
    const QString later = report(std::nullopt, u"Phone A"_s, u"0770 123 4567"_s);
    EXPECT_NE(later, first);
    EXPECT_EQ(callRows(), 2);
    EXPECT_EQ(published.size(), 2);
}

TEST_F(IncomingCallServiceTest, AFailedInsertFailsTheReportAndARetryWithTheSameIdLogsTheCall)
{
    // The trigger aborts every insert into call_logs. Being TEMP, it exists only on the connection
    // that created it, so the test depends on the report writing through that same connection.
    exec(u"CREATE TEMP TRIGGER refuse_calls BEFORE INSERT ON call_logs "
         u"BEGIN SELECT RAISE(ABORT, 'disk refused the call'); END"_s);
    EXPECT_THROW(report(u"c9"_s, u"Phone A"_s, u"0770 123 4567"_s), std::exception);
    EXPECT_EQ(callRows(), 0);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(eventsOf(DataDomain::calls).isEmpty());
    // An id kept after a failed insert would make the retry look like a repeat of a call that has
    // no row.
    EXPECT_FALSE(m_service->remembersClientCallId(u"c9"_s));

    exec(u"DROP TRIGGER refuse_calls"_s);
    // The monotonic clock has not moved since the failure, so the number must have been let go as
    // well as the id. Otherwise the ten-second window would swallow this retry.
    const QString id = report(u"c9"_s, u"Phone A"_s, u"0770 123 4567"_s);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(callRows(), 1);
    EXPECT_EQ(published.size(), 1);
}

TEST_F(IncomingCallServiceTest, NumbersAreStoredCollapsedWithAsciiDigitsAndShortOnesKeyedByTheirText)
{
    // This customer's phone is exactly the text reported below, yet the call must stay unlinked,
    // because a number this short gets no key to match on.
    insertCustomer(u"Short"_s, u"1234"_s);
    // Arabic-Indic digits, outer spaces and runs of inner spaces all at once: the stored text must
    // come out as 0770 123 4567.
    const QString arabic = report(std::nullopt, std::nullopt, u" ٠٧٧٠  ١٢٣   ٤٥٦٧ "_s);
    const QString shortId = report(std::nullopt, std::nullopt, u"1234"_s);
    // Without a key, repeats are recognised by the cleaned text. The leading space goes, so this
    // equals the report before it, while 1235 differs and is a new call.
    const QString shortRepeat = report(std::nullopt, std::nullopt, u" 1234"_s);
    const QString otherShort = report(std::nullopt, std::nullopt, u"1235"_s);

    EXPECT_EQ(shortRepeat, shortId);
    EXPECT_NE(otherShort, shortId);
    const ValueRows stored
        = rows(u"SELECT id, phone, phone_key, customer_id, device_name, status FROM call_logs"_s);
    // The query has no ORDER BY, so the rows are looked up by id and not by position.
    QHash<QString, QVariantMap> byId;
    for (const QVariantMap& row : stored) {
        byId.insert(row.value(u"id"_s).toString(), row);
    }
    EXPECT_EQ(byId.value(arabic).value(u"phone"_s), u"0770 123 4567"_s);
    EXPECT_EQ(byId.value(arabic).value(u"phone_key"_s), u"701234567"_s);
    EXPECT_EQ(byId.value(arabic).value(u"status"_s), u"ringing"_s);
    EXPECT_TRUE(byId.value(arabic).value(u"device_name"_s).isNull());
    EXPECT_TRUE(byId.value(shortId).value(u"phone_key"_s).isNull());
    EXPECT_TRUE(byId.value(shortId).value(u"customer_id"_s).isNull());
    // Four reports, one of them a repeat, give three published calls. Index 1 is therefore the
    // first report of 1234.
    ASSERT_EQ(published.size(), 3);
    EXPECT_FALSE(published.at(1).customer);
    EXPECT_TRUE(published.at(1).openOrders.isEmpty());
}

TEST_F(IncomingCallServiceTest, AnInactiveCustomerIsNeverMatchedButAnEarlierLinkStillShowsThem)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const QString first = report(std::nullopt, std::nullopt, u"0770 123 4567"_s);
    ASSERT_EQ(published.size(), 1);
    ASSERT_TRUE(published.first().customer);
    EXPECT_EQ(published.first().customer->id, sara);
    EXPECT_EQ(
        rows(u"SELECT customer_id FROM call_logs WHERE id = ?"_s, {first}).value(0).value(u"customer_id"_s),
        sara);

    // The name changes together with the active flag, so the check below can tell a fresh read
    // from the copy already held in the published call.
    exec(u"UPDATE customers SET is_active = 0, name = 'Sara (gone)' WHERE id = '"_s + sara + u"'"_s);
    // This call already carries its customer, so it is looked up by id, where being inactive does
    // not matter. Matching by number, tried next, must skip inactive customers.
    const IncomingCall linked = test::await(m_service->enrichCall(published.first()));
    ASSERT_TRUE(linked.customer);
    EXPECT_EQ(linked.customer->name, u"Sara (gone)"_s); // read again by id

    // Past the ten-second window. Without this the next report would be a repeat and publish
    // nothing.
    m_clock.advanceMs(20'000);
    report(std::nullopt, std::nullopt, u"0770 123 4567"_s);
    ASSERT_EQ(published.size(), 2);
    EXPECT_FALSE(published.last().customer);
    EXPECT_EQ(published.last().salesCount, 0);
}

TEST_F(IncomingCallServiceTest, OpenOrdersAreTheCallersOpenTakeawayAndDeliveryOrdersNewestFirst)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const CafeTable table = addTable(u"T1"_s);
    const QDateTime base(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    struct Case {
        const char* no;
        const char* type;
        const char* status;
        bool byCustomer;
        const char* phone;
        bool listed;
    };
    // The three listed orders cover the three open statuses, a link by customer and two spellings
    // of the phone. Each of the others fails for one reason: dine-in, closed, cancelled, or a
    // different number.
    const Case cases[] = {
        {"ORD-1", "takeaway", "open", true, nullptr, true},
        {"ORD-2", "delivery", "bill_requested", false, "+964 770 123 4567", true},
        {"ORD-3", "delivery", "billed", false, "07701234567", true},
        {"ORD-4", "dine_in", "open", true, nullptr, false},
        {"ORD-5", "takeaway", "closed", true, nullptr, false},
        {"ORD-6", "delivery", "cancelled", false, "07701234567", false},
        {"ORD-7", "takeaway", "open", false, "0780 000 0000", false},
    };
    QStringList expected;
    int minute = 0;
    for (const Case& c : cases) {
        test::BoardOrderSpec spec;
        spec.orderNo = QString::fromUtf8(c.no);
        spec.orderType = QString::fromUtf8(c.type);
        spec.status = QString::fromUtf8(c.status);
        // Each order opens a minute after the one before, so prepending the listed ones below
        // gives newest first: ORD-3, ORD-2, ORD-1.
        spec.openedAt = base.addSecs(60 * minute++);
        if (spec.orderType == u"dine_in"_s) {
            spec.tableId = table.id;
        }
        if (c.byCustomer) {
            spec.customerId = sara;
        }
        if (c.phone) {
            spec.customerPhone = QString::fromUtf8(c.phone);
        }
        insertBoardOrder(spec);
        if (c.listed) {
            expected.prepend(spec.orderNo);
        }
    }
    EXPECT_EQ(
        test::orderNumbersOf(test::await(orders.openOrdersForCaller(sara, u"0770 123 4567"_s))), expected);
    // By the number alone, and by the customer alone.
    EXPECT_EQ(test::orderNumbersOf(test::await(orders.openOrdersForCaller(std::nullopt, u"770123 4567"_s))),
        (QStringList{u"ORD-3"_s, u"ORD-2"_s}));
    // A number too short to match adds nothing, so only the order linked to the customer is left.
    EXPECT_EQ(test::orderNumbersOf(test::await(orders.openOrdersForCaller(sara, u"12"_s))),
        (QStringList{u"ORD-1"_s}));
    // With no customer and no usable number the answer must be empty. A missing key must not match
    // the orders that have no phone.
    EXPECT_TRUE(test::await(orders.openOrdersForCaller(std::nullopt, u"1234"_s)).isEmpty());

    // These open a day later and one second apart, so ORD-X24 is the newest. With the three from
    // before, 28 orders now match and the limit has to cut the list.
    for (int i = 0; i < 25; ++i) {
        test::BoardOrderSpec spec;
        spec.orderNo = u"ORD-X%1"_s.arg(i, 2, 10, QChar(u'0'));
        spec.customerId = sara;
        spec.openedAt = base.addDays(1).addSecs(i);
        insertBoardOrder(spec);
    }
    const QList<Order> capped = test::await(orders.openOrdersForCaller(sara, u"0770 123 4567"_s));
    ASSERT_EQ(capped.size(), OrderRepository::kCallerOrderLimit);
    EXPECT_EQ(capped.first().orderNo, u"ORD-X24"_s);
}

TEST_F(IncomingCallServiceTest, ACustomersCallCarriesTheFiveNewestOfAllTheirSalesAndTheirCount)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const QDateTime base(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    QStringList newestFirst;
    for (int i = 0; i < 7; ++i) {
        newestFirst.prepend(insertSale(sara, base.addSecs(60 * i), 1000 + i));
    }
    // The newest sale of all has no customer, so it must appear neither in the count nor in the
    // list.
    insertSale(std::nullopt, base.addDays(1), 50);
    // Status must not filter the history: the cancelled sale still counts among the seven and
    // still comes first.
    exec(u"UPDATE sales SET status = 'cancelled' WHERE id = '"_s + newestFirst.first() + u"'"_s);

    report(std::nullopt, std::nullopt, u"+9647701234567"_s);
    ASSERT_EQ(published.size(), 1);
    const IncomingCall& call = published.first();
    EXPECT_EQ(call.salesCount, 7);
    QStringList ids;
    for (const Sale& sale : call.recentSales) {
        ids << sale.id;
    }
    // The sales with totals 1006 down to 1002. The two oldest are counted but not listed.
    EXPECT_EQ(ids, newestFirst.mid(0, 5));
}

TEST_F(IncomingCallServiceTest, AFailedSalesReadIsLoggedAndTheCallKeepsItsCustomerWithNoSales)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    // With the table renamed, reading sales fails while the call log, customers and orders still
    // work.
    exec(u"ALTER TABLE sales RENAME TO sales_away"_s);
    test::ScopedLogCapture log;
    report(std::nullopt, std::nullopt, u"0770 123 4567"_s);
    // Put back before the first ASSERT, since a failing ASSERT returns at once and would leave the
    // table under the wrong name.
    exec(u"ALTER TABLE sales_away RENAME TO sales"_s);

    ASSERT_EQ(published.size(), 1);
    ASSERT_TRUE(published.first().customer);
    EXPECT_EQ(published.first().customer->id, sara);
    EXPECT_EQ(published.first().salesCount, 0);
    EXPECT_TRUE(published.first().recentSales.isEmpty());
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_FALSE(warnings.isEmpty());
    // Only the prefix is compared, because what follows depends on the error raised.
    EXPECT_TRUE(warnings.first().startsWith(u"Incoming call history lookup failed: "_s))
        << warnings.first().toStdString();
}

TEST_F(IncomingCallServiceTest, AFailedOrdersReadPublishesTheCallAsLogged)
{
    // Unlike a failed sales read, this one gives up the whole lookup, which is why the expected
    // warning differs. The call was already logged by then, so it must still be published with its
    // id and phone.
    exec(u"ALTER TABLE orders RENAME TO orders_away"_s);
    test::ScopedLogCapture log;
    const QString id = report(std::nullopt, u"Phone A"_s, u"0770 123 4567"_s);
    exec(u"ALTER TABLE orders_away RENAME TO orders"_s);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().id, id);
    EXPECT_EQ(published.first().phone, u"0770 123 4567"_s);
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.first().startsWith(u"Incoming call lookup failed: "_s));
}

TEST_F(IncomingCallServiceTest, TheFiveHundredAndFirstClientIdForgetsTheOldest)
{
    // One shared object serves all the ids, because the test looks only at which ids are
    // remembered.
    auto pending = std::make_shared<PendingCallId>();
    for (int i = 0; i < IncomingCallService::kClientCallIdCap; ++i) {
        m_service->rememberClientCallId(u"id-%1"_s.arg(i), pending);
    }
    // Were this to renew id-0's place, id-1 would be dropped below instead.
    m_service->rememberClientCallId(u"id-0"_s, pending); // known: keeps its place
    // A missing or empty id must not be stored. It would take up a place and push a real id out.
    m_service->rememberClientCallId(std::nullopt, pending);
    m_service->rememberClientCallId(QString(), pending);
    EXPECT_EQ(m_service->clientCallIdCount(), IncomingCallService::kClientCallIdCap);
    // The memory is full, so one new id must push out exactly one, the first that was added.
    m_service->rememberClientCallId(u"id-500"_s, pending);
    EXPECT_EQ(m_service->clientCallIdCount(), IncomingCallService::kClientCallIdCap);
    EXPECT_FALSE(m_service->remembersClientCallId(u"id-0"_s));
    EXPECT_TRUE(m_service->remembersClientCallId(u"id-1"_s));
    EXPECT_TRUE(m_service->remembersClientCallId(u"id-500"_s));
}

TEST_F(IncomingCallServiceTest, EveryWriteOfTheLogAnnouncesTheCallAndAMissingRowAnnouncesNothing)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const QString orderId = insertBoardOrder({.orderNo = u"ORD-1"_s});
    // Writes to the call log are announced as events but leave no audit entry, so this count must
    // be the same at the end.
    const int audits = auditCount();
    const CallLog call = test::await(callLog.insertRinging(std::nullopt, u"Phone A"_s, u"0770  123 4567"_s));
    test::await(callLog.linkCustomer(call.id, sara));
    test::await(callLog.markDismissed(call.id, std::nullopt));
    // No customer is passed here, and that must not clear the link made two steps earlier. The
    // call was already dismissed, which does not stop it from being handled.
    test::await(callLog.markHandled(call.id, std::nullopt, orderId));
    QStringList actions;
    for (const DataChangeEvent& event : eventsOf(DataDomain::calls)) {
        EXPECT_EQ(event.entityId, call.id);
        actions << event.action;
    }
    EXPECT_EQ(actions, (QStringList{u"call.create"_s, u"call.update"_s, u"call.update"_s, u"call.update"_s}));
    const QVariantMap row
        = rows(u"SELECT status, customer_id, order_id, phone FROM call_logs WHERE id = ?"_s, {call.id})
              .value(0);
    EXPECT_EQ(row.value(u"status"_s), u"handled"_s);
    EXPECT_EQ(row.value(u"customer_id"_s), sara); // kept: none given
    EXPECT_EQ(row.value(u"order_id"_s), orderId);
    EXPECT_EQ(row.value(u"phone"_s), u"0770 123 4567"_s);
    EXPECT_EQ(auditCount(), audits);

    // Cleared so that the last check covers only the two refused writes.
    events.clear();
    EXPECT_THROW(test::await(callLog.markDismissed(u"missing"_s, std::nullopt)), NotFoundException);
    EXPECT_THROW(test::await(callLog.linkCustomer(u"missing"_s, sara)), NotFoundException);
    EXPECT_TRUE(eventsOf(DataDomain::calls).isEmpty());
}

TEST_F(IncomingCallServiceTest, RecentRingingIsTheLastThreeMinutesOfRingingCallsNewestFirst)
{
    // Read once and reused, because each reading moves the clock and the ages below should share
    // one origin.
    const QDateTime now = m_clock.now();
    QStringList expected;
    // Ages run from 170 s down to 159 s, all inside the 180 s window, and each call is newer than
    // the one before.
    for (int i = 0; i < 12; ++i) {
        expected.prepend(
            insertCall(u"0770 000 00%1"_s.arg(i, 2, 10, QChar(u'0')), std::nullopt, now.addSecs(-170 + i)));
    }
    insertCall(u"0770 111 1111"_s, std::nullopt, now.addSecs(-200));
    // The newest call of all, left out only because of its status. The one before it is ringing
    // but 200 s old.
    const QString handled = insertCall(u"0770 222 2222"_s, std::nullopt, now.addSecs(-1));
    exec(u"UPDATE call_logs SET status = 'handled' WHERE id = '"_s + handled + u"'"_s);
    QStringList ids;
    for (const CallLog& call : test::await(callLog.recentRinging())) {
        ids << call.id;
    }
    EXPECT_EQ(ids, expected.mid(0, CallLogRepository::kRingingLimit));
}

TEST(IncomingCallReport, WithoutTheServiceAReportFailsWithAStateError)
{
    // Runs without the fixture, so nothing registers the service here. The check makes sure an
    // earlier test has not left one behind.
    ASSERT_FALSE(services().isRegistered<IncomingCallService>());
    try {
        test::await(reportIncomingCall(std::nullopt, std::nullopt, u"0770 123 4567"_s));
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // mistake it for the expected error.
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "IncomingCallService is not registered");
    }
}

} // namespace
} // namespace zavod

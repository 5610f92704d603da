/*
 * Prepares a signed-in session and a board controller for tests, and writes order, customer and
 * call rows straight into their tables so a test can choose what the board will find. SetUp
 * registers the recording sink and signs in before it builds the controller; openAndLoad then
 * starts it, and settle follows later changes. The callbacks read the fixture's answer fields when
 * they are called, so a test may set those after SetUp. TearDown closes and destroys the
 * controller before the base fixture ends.
 */
#include "orders_board_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// An absent value becomes an invalid QVariant, which Qt treats as null; a present but empty text
// is still passed on as text.
QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant timeOrNull(const std::optional<QDateTime>& time)
{
    return time ? QVariant(dateParam(*time)) : QVariant();
}

} // namespace

void OrdersBoardTest::SetUp()
{
    OrderTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The raw pointer owns nothing and is good only while the shared sink stays alive.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    await(signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    auto askReason = [this]() -> QCoro::Task<std::optional<QString>> {
        ++reasonAsked;
        // A copy: the task's result is moved out of what it is given.
        std::optional<QString> answer = reasonAnswer;
        co_return answer;
    };
    auto askUnsaved = [this](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
        unsavedAsked.append(count);
        co_return unsavedAnswer;
    };
    m_controller = std::make_unique<OrdersBoardController>(nullptr, askReason, askUnsaved);
}

void OrdersBoardTest::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when there may be no
    // controller yet.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    m_sink = nullptr;
    OrderTest::TearDown();
}

void OrdersBoardTest::openAndLoad()
{
    controller().open();
    // ASSERT_TRUE returns from this function alone, so after a timeout the calling test goes on
    // unless it checks HasFatalFailure.
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

void OrdersBoardTest::settle()
{
    deliverEvents();
    deliverEvents();
}

QString OrdersBoardTest::insertBoardOrder(const BoardOrderSpec& spec)
{
    const QString id = newId();
    const QString opened = dateParam(spec.openedAt);
    const std::optional<QString> key = spec.customerPhone ? phoneKey(*spec.customerPhone) : std::nullopt;
    // Status and times are stored just as given, so setting closedAt does not close an order by
    // itself. The subtotal is worked back from the total: a total of 900 with a discount of 100
    // stores 1000. A blank orderNo becomes ORD-T- plus the id, which keeps such numbers distinct.
    const QVariantMap values{
        {u"id"_s, id},
        {u"order_no"_s, spec.orderNo.isEmpty() ? u"ORD-T-"_s + id : spec.orderNo},
        {u"order_type"_s, spec.orderType},
        {u"status"_s, spec.status},
        {u"table_id"_s, orNull(spec.tableId)},
        {u"waiter_id"_s, orNull(spec.waiterId)},
        {u"customer_id"_s, orNull(spec.customerId)},
        {u"customer_name"_s, orNull(spec.customerName)},
        {u"customer_phone"_s, orNull(spec.customerPhone)},
        {u"phone_key"_s, orNull(key)},
        {u"delivery_address"_s, orNull(spec.deliveryAddress)},
        {u"notes"_s, orNull(spec.notes)},
        {u"guests"_s, spec.guests},
        {u"subtotal"_s, spec.total + spec.discount},
        {u"discount_amount"_s, spec.discount},
        {u"total"_s, spec.total},
        {u"created_by_type"_s, u"user"_s},
        {u"created_by_name"_s, u"Cashier One"_s},
        {u"revision"_s, 1},
        {u"opened_at"_s, opened},
        {u"bill_requested_at"_s, timeOrNull(spec.billRequestedAt)},
        {u"billed_at"_s, timeOrNull(spec.billedAt)},
        {u"closed_at"_s, timeOrNull(spec.closedAt)},
        {u"cancel_reason"_s, orNull(spec.cancelReason)},
        {u"created_at"_s, opened},
        {u"updated_at"_s, opened},
    };
    await(DatabaseService::instance().run([values](Connection& c) { c.insert(u"orders"_s, values); }));
    return id;
}

QString OrdersBoardTest::insertCustomer(const QString& name, const QString& phone)
{
    const QString id = newId();
    const QString now = nowIso();
    const QVariantMap values{{u"id"_s, id}, {u"name"_s, name}, {u"phone"_s, phone},
        {u"phone_key"_s, orNull(phoneKey(phone))}, {u"created_at"_s, now}, {u"updated_at"_s, now}};
    await(DatabaseService::instance().run([values](Connection& c) { c.insert(u"customers"_s, values); }));
    return id;
}

QString OrdersBoardTest::insertCall(
    const QString& phone, const std::optional<QString>& customerId, const QDateTime& at)
{
    const QString id = newId();
    // The customer is not looked up from the phone, so a call can be stored unlinked even when a
    // customer has that number.
    const QVariantMap values{{u"id"_s, id}, {u"phone"_s, phone}, {u"phone_key"_s, orNull(phoneKey(phone))},
        {u"customer_id"_s, orNull(customerId)}, {u"status"_s, u"ringing"_s}, {u"created_at"_s, dateParam(at)},
        {u"updated_at"_s, dateParam(at)}};
    await(DatabaseService::instance().run([values](Connection& c) { c.insert(u"call_logs"_s, values); }));
    return id;
}

Notification OrdersBoardTest::lastNotification() const
{
    // QList::last needs a non-empty list, so with nothing shown the result is a default
    // Notification.
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

QStringList orderNumbersOf(const QList<Order>& orders)
{
    QStringList numbers;
    for (const Order& order : orders) {
        numbers << order.orderNo;
    }
    return numbers;
}

} // namespace zavod::test

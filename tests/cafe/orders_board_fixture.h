#pragma once

#include "cafe/orders_board_controller.h"
#include "order_fixture.h"
#include "support/recording_notification_sink.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

// An orders row as the board sees it, written straight into the table; the rest are those of
// an open takeaway order opened at the start of 2026.
struct BoardOrderSpec {
    QString orderNo;
    QString orderType = QStringLiteral("takeaway");
    QString status = QStringLiteral("open");
    std::optional<QString> tableId;
    std::optional<QString> waiterId;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> deliveryAddress;
    std::optional<QString> notes;
    std::optional<QString> cancelReason;
    int guests = 0;
    qint64 total = 0;
    qint64 discount = 0;
    QDateTime openedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    std::optional<QDateTime> billRequestedAt;
    std::optional<QDateTime> billedAt;
    std::optional<QDateTime> closedAt;
};

// The order fixture with a board controller (not yet opened) whose two questions answer as the
// test sets them, a recording notification sink, and the owner "admin" signed in.
class OrdersBoardTest : public OrderTest {
public:
    void SetUp() override;
    void TearDown() override;

    OrdersBoardController& controller() { return *m_controller; }

    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();

    QString insertBoardOrder(const BoardOrderSpec& spec);
    // A customers row with the phone key of `phone`; returns its id.
    QString insertCustomer(const QString& name, const QString& phone);
    // A call_logs row; returns its id.
    QString insertCall(const QString& phone, const std::optional<QString>& customerId, const QDateTime& at);

    QList<Notification> notifications() const { return m_sink->shown; }
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }

    // What the questions answer, and how often they were asked (the cart question with its count).
    std::optional<QString> reasonAnswer;
    std::optional<UnsavedSaleChoice> unsavedAnswer;
    int reasonAsked = 0;
    QList<int> unsavedAsked;

private:
    RecordingNotificationSink* m_sink = nullptr;
    std::unique_ptr<OrdersBoardController> m_controller;
};

QStringList orderNumbersOf(const QList<Order>& orders);

} // namespace zavod::test

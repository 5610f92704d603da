#pragma once

#include "cafe/tables_controller.h"
#include "order_fixture.h"
#include "support/manual_rebuild_timer.h"
#include "support/recording_notification_sink.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace zavod::test {

// The order fixture with a recording notification sink, the owner "admin" signed in and a
// tables controller (not yet opened) on a hand-driven clock, whose choosers and questions give
// what the test sets and count how often they were asked.
class TablesScreenTest : public OrderTest {
public:
    void SetUp() override;
    void TearDown() override;

    TablesController& controller() { return *m_controller; }
    ManualRebuildTimer& clockTimer() { return m_timer; }

    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();
    // Signs out and in as a new cashier: makeSale, but neither voidSale nor manageTables.
    void signInAsCashier();
    void signOut();

    // The floor entry of the table named `name`; an empty one when it is not on the floor.
    TableWithOrder floorTable(const QString& name) const;
    QStringList floorNames() const;
    QStringList setupNames() const;
    // An open order of `table` with one line, by the till.
    Order openOrderOn(const CafeTable& table, double qty = 1);

    QList<Notification> notifications() const { return m_sink->shown; }
    // "title|message" of every notification of `kind`, in order.
    QStringList shown(NotificationKind kind) const;
    void clearNotifications() { m_sink->shown.clear(); }

    // What the choosers answer, and how often each was asked.
    std::optional<CafeTable> tableToChoose;
    std::optional<QString> waiterToChoose;
    std::optional<QString> reasonToGive;
    std::optional<UnsavedSaleChoice> cartAnswer;
    QList<QList<CafeTable>> tableChoices;
    QList<std::optional<QString>> waiterChoices;
    int reasonsAsked = 0;
    QList<int> cartQuestions;

private:
    RecordingNotificationSink* m_sink = nullptr;
    ManualRebuildTimer m_timer;
    std::unique_ptr<TablesController> m_controller;
};

} // namespace zavod::test

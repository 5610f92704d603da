#pragma once

#include "reports/reports_fixture.h"
#include "reports_screen/reports_controller.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>

namespace zavod::test {

// The report queries' database with the notification sink and scripted dialogs of the screens,
// the clock fixed at 14:00 local time on `kToday` and a reports controller to open.
class ReportsScreenTest : public ReportsTest {
public:
    static inline const QDate kToday{2026, 3, 18};

    void SetUp() override;
    void TearDown() override;

    // A new controller, opened and settled.
    ReportsController& openController();
    ReportsController& controller() { return *m_controller; }
    void closeController();
    // Lets detached loads and their follow-ups finish.
    void settle();
    // Runs `task` to its end, then settles.
    void run(QCoro::Task<> task);

    FakeClock& clock() { return **m_clock; }
    QList<Notification> notifications() const { return m_sink->shown; }
    void clearNotifications() { m_sink->shown.clear(); }
    ScriptedDialogService& dialogs() { return *m_dialogs; }

    void sql(const QString& statement, const SqlArgs& args = {});
    // A completed cash sale of one line of `productId` at `at`.
    void addSaleAt(const QDateTime& at, const QString& productId, qint64 total, qint64 cost = 0);
    // `count` customers owing 1..count minor units, names "Customer 001"…
    void addDebtors(int count);
    // `count` products in stock, never sold, each worth `cost` a unit.
    void addStockItems(int count, qint64 cost = 100);

private:
    std::unique_ptr<ScopedFakeClock> m_clock;
    std::unique_ptr<ReportsController> m_controller;
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
};

} // namespace zavod::test

#pragma once

#include "cafe/order_repository.h"
#include "core/change_event_bus.h"
#include "data/settings_repository.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class AlertSound;

// Orders / "order.bill_request": a bill was asked for, at the till or from a phone.
bool isBillRequestEvent(const DataChangeEvent& event);

// The till's reaction to a bill request: the alert sound and a warning naming the table and the
// waiter for whoever is signed in, and, when "print_bill_on_request" is exactly "1" and a printer
// service is registered, the bill printed and the order marked billed. Follows every event of
// the bus as it comes, not the debounced stream, so a burst of requests is not merged into one.
// The last long-lived service of start-up; UI thread.
class BillRequestAlertService : public QObject {
    Q_OBJECT
public:
    explicit BillRequestAlertService(std::shared_ptr<AlertSound> sound);
    ~BillRequestAlertService() override;

    // Follows the bus when it is registered; nothing is followed otherwise.
    QCoro::Task<BillRequestAlertService*> init();
    // Stops following the bus.
    void close();
    bool isSubscribed() const { return bool(m_billRequestSubscription); }

    // Re-reads the order and reacts when it still waits for its bill, in café mode only. Never
    // throws: a failure is logged and, with a user signed in, shown.
    QCoro::Task<> onBillRequested(std::optional<QString> orderId);

private:
    QCoro::Task<> react(QString orderId);

    OrderRepository m_orders;
    SettingsRepository m_settings;
    std::shared_ptr<AlertSound> m_sound;
    QMetaObject::Connection m_billRequestSubscription;
};

} // namespace zavod

#pragma once

#include "cafe/call_log_repository.h"
#include "cafe/incoming_call.h"
#include "cafe/order_repository.h"
#include "customer_accounts/customer_repository.h"
#include "sales/sale_repository.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zavod {

// The call log id of one accepted report, once its report has run: the id, or the error the
// report failed with. Shared by every repeat of the report. UI thread.
class PendingCallId : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return m_id.has_value() || bool(m_error); }
    bool failed() const { return bool(m_error); }
    void resolve(const QString& id);
    void fail(std::exception_ptr error);
    // The id, or rethrows the report's error.
    QString take() const;

Q_SIGNALS:
    void settled();

private:
    std::optional<QString> m_id;
    std::exception_ptr m_error;
};

// Waits for the report behind `pending`; the id, or the report's error.
QCoro::Task<QString> awaitCallId(std::shared_ptr<PendingCallId> pending);

// Turns each call a caller-ID phone reports into one call_logs row and one published
// `IncomingCall` (the customer matched by the number, their recent sales and the caller's open
// orders). Repeats are recognised before anything is queued: the same client call id at any
// time while it is remembered, or the same number within kRepeatWindowMs by the monotonic clock,
// from any device or transport, share the first report's id. Reports run one at a time in the
// order accepted. Registered at start-up before the phone server; UI thread.
class IncomingCallService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRepeatWindowMs = 10'000;
    static constexpr int kClientCallIdCap = 500;
    static constexpr int kRecentSalesLimit = 5;

    IncomingCallService();
    ~IncomingCallService() override;

    QCoro::Task<IncomingCallService*> init();
    // Ends the stream: reports still run and log their calls but publish nothing.
    void close();

    // The id of the report this one repeats, or of a new report queued behind the others.
    std::shared_ptr<PendingCallId> acceptReport(const std::optional<QString>& clientCallId,
        const std::optional<QString>& deviceName, const QString& phone);
    // Remembers the phone's own id of a call (nothing for none or ""); a known id keeps its
    // place; past kClientCallIdCap the oldest is forgotten.
    void rememberClientCallId(
        const std::optional<QString>& clientCallId, const std::shared_ptr<PendingCallId>& pending);
    // Matches the customer, logs the call "ringing", enriches and publishes it; the row's id. A
    // failed match or insert fails the report and publishes nothing; a failed enrichment is logged
    // ("Incoming call lookup failed: ") and the call is published as logged.
    QCoro::Task<QString> reportCall(QString phone, std::optional<QString> deviceName);
    // The call with its customer read again by id (kept when the row is gone) or, without one,
    // found by the number; the customer's sales count and last kRecentSalesLimit sales (a failed
    // read is logged as "Incoming call history lookup failed: " and gives none and 0); the
    // caller's open orders (a failed read fails the enrichment).
    QCoro::Task<IncomingCall> enrichCall(IncomingCall call) const;

    bool remembersClientCallId(const QString& clientCallId) const
    {
        return m_byClientId.contains(clientCallId);
    }
    int clientCallIdCount() const { return int(m_clientIdOrder.size()); }

Q_SIGNALS:
    // The stream of reported calls; nothing is kept for listeners that come later.
    void incomingCall(const zavod::IncomingCall& call);

private:
    struct RecentReport {
        std::shared_ptr<PendingCallId> pending;
        qint64 takenAtMs = 0;
    };
    QCoro::Task<> runReport(std::shared_ptr<PendingCallId> previous, std::shared_ptr<PendingCallId> pending,
        QString key, QString phone, std::optional<QString> deviceName);
    void forget(const QString& key, const std::shared_ptr<PendingCallId>& pending);

    CustomerRepository m_customers;
    SaleRepository m_sales;
    OrderRepository m_orders;
    CallLogRepository m_callLog;
    QHash<QString, RecentReport> m_byNumber;
    QHash<QString, std::shared_ptr<PendingCallId>> m_byClientId;
    QStringList m_clientIdOrder; // oldest first
    std::shared_ptr<PendingCallId> m_tail;
    bool m_closed = false;
};

// The one entry of both transports: `IncomingCallService::acceptReport` of the registered
// service, awaited. std::logic_error "IncomingCallService is not registered" without one.
QCoro::Task<QString> reportIncomingCall(
    std::optional<QString> clientCallId, std::optional<QString> deviceName, QString phone);

} // namespace zavod

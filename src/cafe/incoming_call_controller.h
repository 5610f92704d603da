#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/call_log_repository.h"
#include "cafe/incoming_call.h"
#include "cafe/pos_open_request.h"
#include "customer_accounts/customer_repository.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class AlertSound;
class IncomingCallController;
class WindowControl;

// The first character of each of the first two words of `name` (split at runs of white space),
// joined as written.
QString nameInitials(const QString& name);

// Where the call popup is shown: the interface shows it over the window, tests fake it.
class IncomingCallPopupHost {
public:
    virtual ~IncomingCallPopupHost() = default;
    // Shows the popup of `controller` and completes when it has closed; throws when it cannot be
    // shown.
    virtual QCoro::Task<> showPopup(IncomingCallController& controller) = 0;
    virtual bool isPopupOpen() const = 0;
    virtual void closePopup() = 0;
    // Puts an open popup above the window again after the window was brought forward.
    virtual void raisePopup() = 0;
};

// The till's answer to a reported call on every screen: the alert sound, the window brought
// forward, one popup at a time for the call shown (`current`) while later calls wait in
// `recentCalls`, and the outcome written to the call log (dismissed once, or handled with an
// order). Calls while nobody is signed in stay "ringing" and pop up at the next sign-in when they
// are less than three minutes old. Registered after every service; UI thread.
class IncomingCallController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaitingCalls = 5;
    static constexpr std::chrono::milliseconds kPauseBetweenCalls{400};

    using Pause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // Empty `askUnsaved` and `pause` default to the interface's question and a real timer.
    IncomingCallController(std::shared_ptr<AlertSound> sound, std::shared_ptr<WindowControl> window,
        std::shared_ptr<IncomingCallPopupHost> popup, AskUnsavedCart askUnsaved = {}, Pause pause = {});
    ~IncomingCallController() override;

    // Follows the call stream when the call service is registered, and the signed-in user.
    QCoro::Task<IncomingCallController*> init();
    void close();

    QProperty<std::optional<IncomingCall>> current;
    QProperty<QList<IncomingCall>> recentCalls;
    QProperty<bool> busy{false};

    bool isPresenting() const { return m_presenting; }
    bool wasDismissed(const QString& callId) const { return m_dismissedIds.contains(callId); }

    void onCall(const IncomingCall& call);
    void upsertRecent(const IncomingCall& call);
    // The popup loop; only one runs at a time. A popup that fails to show dismisses its call and
    // ends the loop with that failure.
    QCoro::Task<> presentCalls();
    // The sound, then the window forward without waiting for it.
    void alert();
    void bringWindowToFront();
    // Written "dismissed" once per call, not awaited; a failed write is logged.
    void dismiss(const std::optional<IncomingCall>& call);
    // The popup's close and dismiss: the next waiting call at once, else the popup closes.
    void advanceOrClose();
    // Shows a waiting call, putting the shown one first among the waiting.
    void switchTo(const IncomingCall& call);
    // After a sign-in: the calls still ringing from the last three minutes, newest shown first.
    QCoro::Task<> loadRingingCalls();

    // The hand-offs of the popup's order actions; nothing when the action does not go ahead.
    QCoro::Task<std::optional<PosOpenRequest>> startOrder(QString orderType);
    QCoro::Task<std::optional<PosOpenRequest>> continueOrder(Order order);
    // Saves the shown caller as a customer (or links the active customer the number now has).
    QCoro::Task<bool> saveCaller(QString name, QString address, QString notes);
    // Waits for `request`; when there is one and the popup is still open, closes it and hands the
    // request to the selling screen.
    QCoro::Task<> closeAndOpenInPos(QCoro::Task<std::optional<PosOpenRequest>> request);

private:
    static QString title();
    QCoro::Task<std::optional<DraftAction>> beginOrderAction();
    QCoro::Task<Customer> saveCallerSteps(IncomingCall call, QString name, QString address, QString notes);
    QCoro::Task<> writeDismissed(QString id, std::optional<QString> customerId);
    void followSignIn();
    static IncomingCall callFromRow(const CallLog& row);

    CustomerRepository m_customers;
    CallLogRepository m_callLog;
    std::shared_ptr<AlertSound> m_sound;
    std::shared_ptr<WindowControl> m_window;
    std::shared_ptr<IncomingCallPopupHost> m_popup;
    AskUnsavedCart m_askUnsaved;
    Pause m_pause;
    bool m_presenting = false;
    QSet<QString> m_dismissedIds;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_signInWatch;
    std::optional<QString> m_signedInId;
};

} // namespace zavod

/*
 * Drives the till's call popup from two sources, the live signal and a reload after sign-in, which
 * both enter through onCall(). The first call starts a loop in presentCalls() that waits for the
 * popup to close, settles the shown call and takes the next one, while popup actions change
 * `current` and `recentCalls` underneath it. The loop and the order actions share m_dismissedIds,
 * which decides whether closing the popup still writes a dismissal. These coroutines can outlive
 * the controller, so presentCalls() and the order actions test a QPointer after waiting.
 */
#include "cafe/incoming_call_controller.h"

#include "cafe/incoming_call_service.h"
#include "cafe/pos_hand_off.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "platform/alert_sound.h"
#include "platform/window_control.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> waitOnTimer(std::chrono::milliseconds delay)
{
    // The timer lives in the coroutine's frame, so it survives the suspension and goes when the
    // wait ends.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

bool somebodySignedIn()
{
    const SessionService* session = services().find<SessionService>();
    return session && session->isSignedIn();
}

std::optional<QString> customerIdOf(const IncomingCall& call)
{
    return call.customer ? std::optional<QString>(call.customer->id) : std::nullopt;
}

// Ends the presenting state however the popup loop ends, unless the controller went first.
class PresentingScope {
public:
    PresentingScope(IncomingCallController* owner, bool& flag)
        : m_owner(owner)
        , m_flag(flag)
    {
        m_flag = true;
    }
    ~PresentingScope()
    {
        // m_flag refers to a member of the controller, so writing it after the controller is
        // destroyed would touch freed memory.
        if (m_owner) {
            m_flag = false;
        }
    }
    PresentingScope(const PresentingScope&) = delete;
    PresentingScope& operator=(const PresentingScope&) = delete;

private:
    QPointer<IncomingCallController> m_owner;
    bool& m_flag;
};

} // namespace

QString nameInitials(const QString& name)
{
    const QStringList words = name.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        // A character outside the basic plane takes two UTF-16 units, and cutting it after one
        // would leave half a character. Empty parts are skipped, so at(0) exists for each word;
        // "Anna Maria Lopez" gives "AM" and a blank name gives an empty string.
        initials += words.at(i).left(words.at(i).at(0).isHighSurrogate() ? 2 : 1);
    }
    return initials;
}

IncomingCallController::IncomingCallController(std::shared_ptr<AlertSound> sound,
    std::shared_ptr<WindowControl> window, std::shared_ptr<IncomingCallPopupHost> popup,
    AskUnsavedCart askUnsaved, Pause pause)
    : m_sound(std::move(sound))
    , m_window(std::move(window))
    , m_popup(std::move(popup))
    , m_askUnsaved(askUnsaved ? std::move(askUnsaved) : CafeDialogs::unsavedCartDialog())
    , m_pause(pause ? std::move(pause) : Pause(waitOnTimer))
{
}

IncomingCallController::~IncomingCallController() = default;

QCoro::Task<IncomingCallController*> IncomingCallController::init()
{
    if (IncomingCallService* service = services().find<IncomingCallService>()) {
        m_subscription
            = connect(service, &IncomingCallService::incomingCall, this, &IncomingCallController::onCall);
    }
    if (SessionService* session = services().find<SessionService>()) {
        // A user already signed in is recorded here, so a later change signal for the same user
        // does not count as a new sign-in.
        if (const std::optional<User> user = session->currentUser()) {
            m_signedInId = user->id;
        }
        m_signInWatch = connect(
            session, &SessionService::currentUserChanged, this, &IncomingCallController::followSignIn);
    }
    co_return this;
}

void IncomingCallController::close()
{
    // Only the signal connections end here; a popup loop already running goes on until its own
    // exit conditions.
    disconnect(m_subscription);
    disconnect(m_signInWatch);
}

QString IncomingCallController::title()
{
    return trWithFallback(u"orders.call.title"_s, u"Incoming call"_s);
}

void IncomingCallController::followSignIn()
{
    const SessionService* session = services().find<SessionService>();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    const std::optional<QString> id = user ? std::optional<QString>(user->id) : std::nullopt;
    // A change signal that keeps the same id loads nothing. Signing out stores no id, so the same
    // user signing in again does count as new.
    const bool newUser = id && id != m_signedInId;
    m_signedInId = id;
    if (newUser) {
        runDetached(u"IncomingCallController.loadRingingCalls"_s, loadRingingCalls());
    }
}

void IncomingCallController::onCall(const IncomingCall& call)
{
    if (!somebodySignedIn()) {
        return;
    }
    alert();
    // The flag also stays set during the pause between two popups, when `current` is empty, so a
    // call arriving then joins the queue instead of starting a second loop.
    if (m_presenting) {
        upsertRecent(call);
        return;
    }
    current = call;
    // A QCoro task starts running when it is called, so `current` must be set first: the loop
    // tests it at once and would end on an empty value.
    runDetached(u"IncomingCallController.presentCalls"_s, presentCalls());
}

void IncomingCallController::upsertRecent(const IncomingCall& call)
{
    if (current.value() && current.value()->id == call.id) {
        current = call;
        return;
    }
    QList<IncomingCall> waiting = recentCalls.value();
    // A call that is already waiting is replaced where it stands, so an update does not cost it
    // its place.
    for (IncomingCall& entry : waiting) {
        if (entry.id == call.id) {
            entry = call;
            recentCalls = waiting;
            return;
        }
    }
    waiting.append(call);
    // With five calls waiting, a sixth is appended and the front one leaves the queue.
    if (waiting.size() > kMaxWaitingCalls) {
        waiting.removeFirst();
    }
    recentCalls = waiting;
}

QCoro::Task<> IncomingCallController::presentCalls()
{
    QPointer<IncomingCallController> self(this);
    const PresentingScope presenting(this, m_presenting);
    while (current.value()) {
        std::exception_ptr failure;
        try {
            co_await m_popup->showPopup(*this);
        } catch (...) {
            // The failure is kept rather than thrown on at once, so the call is still dismissed
            // and `current` cleared before the loop ends with it. Otherwise the unshown call would
            // remain as the shown one.
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // Reads `current` afresh, because advanceOrClose() or switchTo() may have changed the call
        // while the popup was open. An id already marked by an order action makes this do nothing.
        dismiss(current.value());
        current = std::nullopt;
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (recentCalls.value().isEmpty() || !somebodySignedIn()) {
            co_return;
        }
        co_await m_pause(kPauseBetweenCalls);
        // The pause gives control away, so the queue, the sign-in and the controller itself may
        // have changed and are tested again before the next call is taken.
        if (!self || recentCalls.value().isEmpty() || !somebodySignedIn()) {
            co_return;
        }
        QList<IncomingCall> waiting = recentCalls.value();
        current = waiting.takeFirst();
        recentCalls = waiting;
        alert();
    }
}

void IncomingCallController::alert()
{
    if (m_sound) {
        try {
            m_sound->play();
        } catch (...) {
            // A till without sound still shows the call.
        }
    }
    // Runs from the event loop after the current work, so a popup opened in the meantime can be
    // raised as well. With `this` as context, the timer does not fire once the controller is
    // destroyed.
    QTimer::singleShot(0, this, [this] { bringWindowToFront(); });
}

void IncomingCallController::bringWindowToFront()
{
    if (!m_window) {
        return;
    }
    try {
        if (m_window->isMinimized()) {
            m_window->restore();
        }
        m_window->show();
        m_window->focus();
    } catch (...) {
        // The shell may refuse; the popup shows anyway.
    }
    if (m_popup && m_popup->isPopupOpen()) {
        m_popup->raisePopup();
    }
}

void IncomingCallController::dismiss(const std::optional<IncomingCall>& call)
{
    if (!call || m_dismissedIds.contains(call->id)) {
        return;
    }
    // The id is marked before the write starts, so a second dismissal during the write adds no
    // other. It stays marked if the write fails, so there is no retry.
    m_dismissedIds.insert(call->id);
    runDetached(u"IncomingCallController.dismiss"_s, writeDismissed(call->id, customerIdOf(*call)));
}

QCoro::Task<> IncomingCallController::writeDismissed(QString id, std::optional<QString> customerId)
{
    QString failure;
    try {
        co_await m_callLog.markDismissed(id, customerId);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        qWarning().noquote() << u"Call log update failed: "_s + failure;
    }
}

void IncomingCallController::advanceOrClose()
{
    QList<IncomingCall> waiting = recentCalls.value();
    if (waiting.isEmpty()) {
        if (m_popup) {
            // Dismissing the last call is left to presentCalls(), which does it once the popup has
            // closed.
            m_popup->closePopup();
        }
        return;
    }
    dismiss(current.value());
    // The popup stays open and only its call changes, so the loop keeps waiting in showPopup(),
    // and there is neither a pause nor a new alert.
    current = waiting.takeFirst();
    recentCalls = waiting;
}

void IncomingCallController::switchTo(const IncomingCall& call)
{
    QList<IncomingCall> waiting = recentCalls.value();
    qsizetype at = -1;
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        if (waiting.at(i).id == call.id) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        return;
    }
    const IncomingCall chosen = waiting.takeAt(at);
    if (const std::optional<IncomingCall> shown = current.value()) {
        // Nothing is dismissed and the queue keeps its length. With A shown and B, C, D waiting,
        // switching to C shows C and leaves A, B, D.
        waiting.prepend(*shown);
    }
    recentCalls = waiting;
    current = chosen;
}

IncomingCall IncomingCallController::callFromRow(const CallLog& row)
{
    // The customer, sales and orders stay empty here; enrichCall() then looks the customer up by
    // the phone.
    IncomingCall call;
    call.id = row.id;
    call.phone = row.phone;
    call.receivedAt = row.createdAt;
    call.deviceName = row.deviceName;
    return call;
}

QCoro::Task<> IncomingCallController::loadRingingCalls()
{
    IncomingCallService* service = services().find<IncomingCallService>();
    if (!service || m_presenting) {
        co_return;
    }
    QPointer<IncomingCallController> self(this);
    // Each enrichment gives control away, so the service is held weakly and tested before every
    // further call.
    QPointer<IncomingCallService> calls(service);
    const std::optional<QList<CallLog>> rows = co_await guard(this, m_callLog.recentRinging(), title());
    if (!self || !rows) {
        co_return;
    }
    QList<IncomingCall> found;
    for (const CallLog& row : *rows) {
        if (!calls) {
            co_return;
        }
        std::optional<IncomingCall> call = co_await guard(this, calls->enrichCall(callFromRow(row)), title());
        if (!self) {
            co_return;
        }
        // A call whose enrichment gave nothing is skipped, and the others still load.
        if (call) {
            found.append(*std::move(call));
        }
    }
    // A live call may have opened the popup during the lookups. The loaded calls are then dropped,
    // as assigning them would overwrite the calls queued meanwhile.
    if (found.isEmpty() || m_presenting) {
        co_return;
    }
    const IncomingCall first = found.takeFirst();
    // The queue is filled before onCall() starts the loop, with the first call taken out so that
    // it is not shown twice.
    recentCalls = found;
    onCall(first);
}

QCoro::Task<std::optional<DraftAction>> IncomingCallController::beginOrderAction()
{
    const SessionService* session = services().find<SessionService>();
    if (!session || !session->hasPermission(Permission::makeSale)) {
        notifyError(title(),
            trWithFallback(u"orders.msg.noSalePermission"_s, u"You are not allowed to take orders."_s));
        co_return std::nullopt;
    }
    co_return co_await askUnsavedCartAction(pendingPosCartLineCount(), m_askUnsaved);
}

QCoro::Task<std::optional<PosOpenRequest>> IncomingCallController::startOrder(QString orderType)
{
    // A copy is taken because `current` may move to another call while the cashier answers the
    // cart question; the order belongs to the call it was started from.
    const std::optional<IncomingCall> call = current.value();
    if (!call) {
        co_return std::nullopt;
    }
    QPointer<IncomingCallController> self(this);
    const std::optional<DraftAction> choice = co_await beginOrderAction();
    if (!self || !choice) {
        co_return std::nullopt;
    }
    // Marked without any write, so the closing popup does not log the call as dismissed; the call
    // travels on in the request. A refused or cancelled action returns earlier and leaves the id
    // unmarked.
    m_dismissedIds.insert(call->id);
    PosOpenRequest request;
    request.orderType = orderType;
    request.customer = call->customer;
    request.phone = call->phone;
    request.call = call;
    request.draftAction = *choice;
    co_return request;
}

QCoro::Task<std::optional<PosOpenRequest>> IncomingCallController::continueOrder(Order order)
{
    const std::optional<IncomingCall> call = current.value();
    if (!call) {
        co_return std::nullopt;
    }
    QPointer<IncomingCallController> self(this);
    const std::optional<DraftAction> choice = co_await beginOrderAction();
    if (!self || !choice) {
        co_return std::nullopt;
    }
    // Marked before the write is awaited, so a popup closed in the meantime does not write a
    // dismissal too.
    m_dismissedIds.insert(call->id);
    // The result is not looked at, so a failure that guard() absorbs does not keep the order from
    // opening.
    co_await guard(this, m_callLog.markHandled(call->id, customerIdOf(*call), order.id), title());
    PosOpenRequest request;
    request.orderId = order.id;
    request.draftAction = *choice;
    co_return request;
}

QCoro::Task<bool> IncomingCallController::saveCaller(QString name, QString address, QString notes)
{
    const std::optional<IncomingCall> call = current.value();
    if (!call) {
        co_return false;
    }
    QPointer<IncomingCallController> self(this);
    const std::optional<Customer> saved = co_await guard(
        this,
        [this, caller = *call, name, address, notes]() -> QCoro::Task<Customer> {
            // The lambda is no coroutine itself: it passes its captures on by value, so the steps
            // do not depend on the lambda staying alive.
            return saveCallerSteps(caller, name, address, notes);
        },
        title(), &busy);
    co_return self&& saved.has_value();
}

QCoro::Task<Customer> IncomingCallController::saveCallerSteps(
    IncomingCall call, QString name, QString address, QString notes)
{
    services().get<SessionService>().requirePermission(Permission::makeSale);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(
            trWithFallback(u"orders.call.nameRequired"_s, u"Enter the customer's name."_s));
    }
    QPointer<IncomingCallController> self(this);
    // When the number already has a customer, that record is linked as it is and the typed name,
    // address and notes are not used.
    std::optional<Customer> customer = co_await m_customers.findCustomerByPhone(call.phone);
    if (!customer) {
        Customer fresh;
        fresh.id = newId();
        fresh.name = trimmed;
        fresh.phone = collapseSpaces(call.phone);
        fresh.address = trimToNull(address);
        fresh.notes = trimToNull(notes);
        fresh.isActive = true;
        const QDateTime now = Clock::current().now();
        fresh.createdAt = now;
        fresh.updatedAt = now;
        customer = co_await m_customers.create(fresh);
    }
    co_await m_callLog.linkCustomer(call.id, customer->id);
    IncomingCall enriched = call.withCustomer(customer);
    if (IncomingCallService* service = services().find<IncomingCallService>()) {
        enriched = co_await service->enrichCall(enriched);
    }
    // The cashier may have switched calls during the awaits, so the result replaces the shown call
    // only when the ids still match.
    if (self && current.value() && current.value()->id == call.id) {
        current = enriched;
    }
    notifySuccess(title(),
        trWithFallback(u"orders.call.customerSaved"_s,
            u"@name saved — next call from this number shows them."_s, {{u"name"_s, customer->name}}));
    co_return *customer;
}

QCoro::Task<> IncomingCallController::closeAndOpenInPos(QCoro::Task<std::optional<PosOpenRequest>> request)
{
    QPointer<IncomingCallController> self(this);
    std::optional<PosOpenRequest> ready = co_await std::move(request);
    // Closing the popup while the request is being prepared cancels the hand-off, even if a
    // request comes back.
    if (!self || !ready || !m_popup || !m_popup->isPopupOpen()) {
        co_return;
    }
    m_popup->closePopup();
    openInPos(*std::move(ready));
}

} // namespace zavod

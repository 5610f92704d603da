#pragma once

#include "core/errors.h"
#include "core/notify.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavod {

// What a guarded action gives back: its value, or nothing when it failed; an action without a
// value of its own gives true on success.
template <typename T> struct GuardResultOf {
    using type = std::optional<T>;
};
template <> struct GuardResultOf<void> {
    using type = bool;
};
template <typename T> using GuardResult = typename GuardResultOf<T>::type;

namespace detail {

template <typename T> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// A callable that starts the action when called.
template <typename F>
concept ActionFactory = std::invocable<F&> && requires
{
    typename TaskValue<std::invoke_result_t<F&>>::type;
};

template <typename F> using FactoryValue = typename TaskValue<std::invoke_result_t<F&>>::type;

// The owner's class name without its namespace, for the log line.
QString ownerClassName(const QObject* owner);
// The error notification for an `AppException`.
void reportAppFailure(const QString& errorTitle, const AppException& error);
// The one log line and the "Unexpected error" notification for any other failure.
void reportUnexpectedFailure(const QString& ownerName, const QString& errorTitle, const QString& what);

// Keeps the busy flag true while it lives. When the flag belongs to an owner object, it is
// left alone once that owner is gone: a screen closed during the action took its flag with it.
class BusyScope {
public:
    BusyScope(QProperty<bool>* busy, QObject* owner);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QProperty<bool>* m_busy;
    QPointer<QObject> m_owner;
    bool m_tracksOwner;
};

template <typename T, typename Make>
QCoro::Task<GuardResult<T>> runGuarded(
    QString ownerName, QObject* owner, Make makeAction, QString errorTitle, QProperty<bool>* busy)
{
    BusyScope scope(busy, owner);
    QString unexpected;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await makeAction();
            co_return true;
        } else {
            co_return GuardResult<T>(co_await makeAction());
        }
    } catch (const AppException& error) {
        reportAppFailure(errorTitle, error);
        co_return GuardResult<T>{};
    } catch (const std::exception& error) {
        unexpected = QString::fromUtf8(error.what());
    } catch (...) {
        unexpected = QStringLiteral("unknown error");
    }
    reportUnexpectedFailure(ownerName, errorTitle, unexpected);
    co_return GuardResult<T>{};
}

template <typename T> auto handOver(QCoro::Task<T> action)
{
    return [task = std::move(action)]() mutable { return std::move(task); };
}

} // namespace detail

// A refusal found before an action's write, told as `guard` tells a thrown one: the error
// notification titled `title`, and the message under the form field `field` of the form whose
// save is running (see `FieldRefusalScope`).
void notifyRefusal(const QString& title, const QString& message, const QString& field);

// Runs a screen action so that it can neither escape with an error nor leave the screen busy.
// `busy` (optional) is true while the action runs and false however it ends. An AppException
// becomes an error notification titled `errorTitle` with the exception's message; any other
// failure is logged once as "guard(<Owner>): unexpected error: <what>" with a stack trace and
// shown as "Unexpected error". Only a failure of the notification itself reaches the caller.
//
// `owner` names the class in the log line; when it is an object, `busy` is taken to be one of
// its members and is not touched after the owner is destroyed.
//
// QCoro tasks start running when created, so an action passed as a task has already begun when
// the flag goes up. Pass a callable that returns the task instead to raise the flag first; the
// callable is kept alive until the action ends.
template <typename T>
QCoro::Task<GuardResult<T>> guard(
    const QObject* owner, QCoro::Task<T> action, QString errorTitle, QProperty<bool>* busy = nullptr)
{
    return detail::runGuarded<T>(detail::ownerClassName(owner), const_cast<QObject*>(owner),
        detail::handOver(std::move(action)), std::move(errorTitle), busy);
}

template <typename T>
QCoro::Task<GuardResult<T>> guard(
    QString ownerName, QCoro::Task<T> action, QString errorTitle, QProperty<bool>* busy = nullptr)
{
    return detail::runGuarded<T>(
        std::move(ownerName), nullptr, detail::handOver(std::move(action)), std::move(errorTitle), busy);
}

template <detail::ActionFactory F>
QCoro::Task<GuardResult<detail::FactoryValue<F>>> guard(
    const QObject* owner, F makeAction, QString errorTitle, QProperty<bool>* busy = nullptr)
{
    return detail::runGuarded<detail::FactoryValue<F>>(detail::ownerClassName(owner),
        const_cast<QObject*>(owner), std::move(makeAction), std::move(errorTitle), busy);
}

template <detail::ActionFactory F>
QCoro::Task<GuardResult<detail::FactoryValue<F>>> guard(
    QString ownerName, F makeAction, QString errorTitle, QProperty<bool>* busy = nullptr)
{
    return detail::runGuarded<detail::FactoryValue<F>>(
        std::move(ownerName), nullptr, std::move(makeAction), std::move(errorTitle), busy);
}

} // namespace zavod

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavod {

// The value or the exception of work that ran on another thread. QFuture only carries
// QException subclasses across threads, so results travel in this wrapper instead and the
// original exception type is rethrown on the awaiting side.
template <typename T> class Outcome {
public:
    Outcome() = default;

    template <typename F> static Outcome capture(F&& fn)
    {
        Outcome out;
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
                out.m_hasValue = true;
            } else {
                out.m_value.emplace(fn());
            }
        } catch (...) {
            out.m_error = std::current_exception();
        }
        return out;
    }

    // The value, or rethrows the captured exception with its original type.
    T take()
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*m_value);
        }
    }

private:
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> m_value{};
    bool m_hasValue = false;
    std::exception_ptr m_error;
};

// Runs `fn` on `pool` (the global pool by default) and resumes the awaiting coroutine on its
// own thread with the result, or with `fn`'s exception rethrown as the same type.
// `fn` is taken by value: it must own everything it touches.
template <typename F>
auto runOnWorker(F fn, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    QThreadPool* target = pool ? pool : QThreadPool::globalInstance();
    QFuture<Outcome<R>> future
        = QtConcurrent::run(target, [fn = std::move(fn)]() mutable { return Outcome<R>::capture(fn); });
    Outcome<R> outcome = co_await future;
    co_return outcome.take();
}

namespace detail {
void logDetachedFailure(const QString& what, const char* error);
QCoro::Task<> runDetachedImpl(QString what, QCoro::Task<> task);
} // namespace detail

// Starts `task` without awaiting it. An exception it ends with is logged as
// "<what> failed: <error>" and never reaches the event loop. `what` names the job in the
// "<Class>.<method>" form.
void runDetached(const QString& what, QCoro::Task<> task);

// Resumes after the events already queued have been handled: for work that must see what a
// focus change just committed.
QCoro::Task<> nextEventLoopTurn();

// True when `object` still exists after a wait. Coroutines hold a QPointer to their owner and
// test it after every co_await that the owner may not survive.
template <typename T> bool stillAlive(const QPointer<T>& object)
{
    return !object.isNull();
}

} // namespace zavod

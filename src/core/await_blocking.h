#pragma once

#include "core/async.h"

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace zavod {

namespace detail {
template <typename T>
QCoro::Task<> driveTask(QCoro::Task<T> task, Outcome<T>* out, bool* done, QEventLoop* loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            *out = Outcome<T>::capture([] {});
        } else {
            T value = co_await std::move(task);
            auto give = [&value]() -> T { return std::move(value); };
            *out = Outcome<T>::capture(give);
        }
    } catch (...) {
        auto rethrow = [e = std::current_exception()]() -> T { std::rethrow_exception(e); };
        *out = Outcome<T>::capture(rethrow);
    }
    *done = true;
    loop->quit();
}
} // namespace detail

// Runs `task` to completion in a nested event loop; returns its value or rethrows its exception
// with the original type. For code without an event loop of its own (tests, benchmarks):
// QCoro::waitFor never returns when the task throws.
template <typename T> T awaitBlocking(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    Outcome<T> out;
    bool done = false;
    detail::driveTask<T>(std::move(task), &out, &done, &loop);
    if (!done) {
        loop.exec();
    }
    return out.take();
}

} // namespace zavod

#pragma once

#include "core/async.h"

#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

class QObject;

namespace zavod {

class DatabaseThread;

namespace detail {
// One entry of the database thread's queue; it lives where its submitter keeps it (an awaiting
// coroutine's frame) until it has run.
class DatabaseJobNode {
public:
    DatabaseJobNode(const DatabaseJobNode&) = delete;
    DatabaseJobNode& operator=(const DatabaseJobNode&) = delete;

protected:
    DatabaseJobNode() = default;
    virtual ~DatabaseJobNode() = default;

private:
    friend class zavod::DatabaseThread;
    // Database thread: does the work and then hands the result back; the node may be gone as soon
    // as it has.
    virtual void run() noexcept = 0;

    DatabaseJobNode* m_next = nullptr;
};
} // namespace detail

// The thread of `DatabaseService`'s connection and its job queue. Jobs run one at a time in the
// order they were submitted; an awaited job resumes its coroutine with one event posted to an
// object that lives, as long as this one, on the thread that built it (the UI thread). The thread
// starts with the first job and again after `finish()`.
class DatabaseThread {
public:
    DatabaseThread();
    // Finishes the thread first.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Home thread: queues `job`, which must stay alive until it has run.
    void submit(detail::DatabaseJobNode* job);
    // Home thread: queues work that nobody awaits; `fn` must not throw, as nobody would receive it.
    template <typename F> void post(F fn);
    // Home thread: lets the queued jobs run, then ends the thread and waits for it.
    void finish();

    // Database thread: resumes `coroutine` on the home thread. Once the home object is gone (or
    // its thread handles no more events) the coroutine simply stays suspended.
    void resumeAtHome(std::coroutine_handle<> coroutine);

private:
    void work();

    std::unique_ptr<QObject> m_home;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    detail::DatabaseJobNode* m_first = nullptr;
    detail::DatabaseJobNode* m_last = nullptr;
    bool m_finishing = false;
    std::thread m_thread;
};

// `co_await DatabaseJob(thread, fn)` runs `fn()` on the database thread and resumes on the home
// thread with its value, or with its exception rethrown as the same type.
template <typename F> class DatabaseJob final : public detail::DatabaseJobNode {
public:
    using Result = std::invoke_result_t<F&>;

    DatabaseJob(DatabaseThread& thread, F fn)
        : m_thread(thread)
        , m_fn(std::move(fn))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_thread.submit(this);
    }
    Result await_resume() { return m_outcome.take(); }

private:
    void run() noexcept override
    {
        m_outcome = Outcome<Result>::capture(m_fn);
        m_thread.resumeAtHome(m_awaiting);
    }

    DatabaseThread& m_thread;
    F m_fn;
    Outcome<Result> m_outcome;
    std::coroutine_handle<> m_awaiting;
};

namespace detail {
template <typename F> class PostedJob final : public DatabaseJobNode {
public:
    explicit PostedJob(F fn)
        : m_fn(std::move(fn))
    {
    }

private:
    void run() noexcept override
    {
        m_fn();
        delete this;
    }

    F m_fn;
};
} // namespace detail

template <typename F> void DatabaseThread::post(F fn)
{
    submit(new detail::PostedJob<F>(std::move(fn)));
}

} // namespace zavod

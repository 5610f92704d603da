#pragma once

#include "core/async.h"

#include <atomic>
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
// object that lives, as long as this one, on the thread that built it (the UI thread). That thread
// waits a moment for a job that found the queue empty and posts the event itself when the answer
// comes in that time, so that neither thread has to be woken; a later answer is posted by the
// database thread. The thread starts with the first job and again after `finish()`.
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

    // Either thread: resumes `coroutine` on the home thread, from its event loop. Once the home
    // object is gone (or its thread handles no more events) the coroutine simply stays suspended.
    void resumeAtHome(std::coroutine_handle<> coroutine);

    // What an awaited job has come to: the home thread waits a moment for it before it parks its
    // coroutine, and the database thread posts a resume only to a parked one.
    enum class Handoff { pending, done, parked };
    // Home thread, right after `submit`: waits a short, bounded while for `state` to become done.
    // True when it did, and the waiting side posts the resume; false once it is parked, and the
    // database thread posts it when the job has run.
    static bool awaitBriefly(std::atomic<Handoff>& state);

private:
    void work();
    // Database thread, the lock released: a short, bounded wait for the next job before the
    // thread goes to sleep, since the wake-up of a sleeping thread costs more than a short read.
    void lingerForWork() const;

    std::unique_ptr<QObject> m_home;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    detail::DatabaseJobNode* m_first = nullptr;
    detail::DatabaseJobNode* m_last = nullptr;
    bool m_finishing = false;
    // Set with the queue's first job or `finish()`, under the lock; read without it while lingering.
    std::atomic<bool> m_wanted{false};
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
    // The coroutine always suspends, even for an answer that came while its thread waited: its
    // caller goes on before it resumes, as with any other awaited job, and the event loop turns
    // between the jobs of a coroutine that awaits one after another.
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_thread.submit(this);
        if (DatabaseThread::awaitBriefly(m_state)) {
            m_thread.resumeAtHome(awaiting);
        }
    }
    Result await_resume() { return m_outcome.take(); }

private:
    void run() noexcept override
    {
        m_outcome = Outcome<Result>::capture(m_fn);
        auto expected = DatabaseThread::Handoff::pending;
        // The home thread still waiting posts the resume itself, and may end this job at once.
        if (!m_state.compare_exchange_strong(
                expected, DatabaseThread::Handoff::done, std::memory_order_acq_rel)) {
            m_thread.resumeAtHome(m_awaiting);
        }
    }

    DatabaseThread& m_thread;
    F m_fn;
    Outcome<Result> m_outcome;
    std::coroutine_handle<> m_awaiting;
    std::atomic<DatabaseThread::Handoff> m_state{DatabaseThread::Handoff::pending};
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

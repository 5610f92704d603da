#include "data/database_thread.h"

#include "data/serving_peers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zavod {

namespace {

const QEvent::Type kResumeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class ResumeEvent final : public QEvent {
public:
    explicit ResumeEvent(std::coroutine_handle<> coroutine)
        : QEvent(kResumeEvent)
        , m_coroutine(coroutine)
    {
    }

    void resume() const { m_coroutine.resume(); }

private:
    std::coroutine_handle<> m_coroutine;
};

// Receives the resume events on the home thread. An event still queued when it is destroyed is
// dropped with it, and its coroutine never resumes.
class Home final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == kResumeEvent) {
            static_cast<ResumeEvent*>(event)->resume();
            return true;
        }
        return QObject::event(event);
    }
};

// A screen's read or a small write answers within a millisecond. Waiting that long for it saves
// both thread wake-ups, which on a virtual machine cost tens of microseconds each; a longer job
// parks its coroutine as before. The waiting thread offers its core to any other ready thread at
// every look, so that on a machine with more busy threads than cores (a test run, a small till PC)
// the wait costs the threads that would answer it nothing but a system call now and then.
constexpr std::chrono::microseconds kHomeWait{1000};
// A thread that also serves peers waits only as long as a look-up by key takes: while it waits it
// reads no request, and the requests behind the job are better read and queued as it runs.
constexpr std::chrono::microseconds kServingWait{50};
// Long enough to catch the next job of a burst (a screen's follow-up read, the next action of a
// busy till, a phone's requests at thousands a second), whose wake-up would cost it tens of
// microseconds; an idle thread waits once, this long, offering its core as above, and then sleeps.
constexpr std::chrono::microseconds kLinger{1000};

// How many servers of peers this thread runs now.
thread_local int t_serving = 0;

// Whether the job this thread submitted last found the queue empty. Only such a job is worth the
// wait of its awaiting coroutine, which `awaitBriefly` does right after `submit`: a job queued
// behind others parks at once, and its thread goes on with its own work while the queue runs.
thread_local bool t_submittedFirst = false;

// A bounded wait that looks at `ready` until it holds or `wait` has passed. The first
// microseconds only pause, to catch the quickest answers at once; after that each look first
// offers the core to any other ready thread, which may be the very one that answers.
template <typename Ready> bool waitFor(std::chrono::microseconds wait, Ready ready)
{
    constexpr std::chrono::microseconds kPausing{10};
    const auto start = std::chrono::steady_clock::now();
    const auto pausingUntil = start + std::min(wait, kPausing);
    const auto until = start + wait;
    for (auto now = start; now < until; now = std::chrono::steady_clock::now()) {
        if (ready()) {
            return true;
        }
        if (now < pausingUntil) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
    return ready();
}

} // namespace

void beginServingPeers()
{
    ++t_serving;
}

void endServingPeers()
{
    --t_serving;
}

DatabaseThread::DatabaseThread()
    : m_home(std::make_unique<Home>())
{
}

DatabaseThread::~DatabaseThread()
{
    finish();
}

void DatabaseThread::submit(detail::DatabaseJobNode* job)
{
    {
        const std::lock_guard lock(m_mutex);
        t_submittedFirst = m_first == nullptr;
        if (m_last) {
            m_last->m_next = job;
        } else {
            m_first = job;
            m_wanted.store(true, std::memory_order_release);
        }
        m_last = job;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { work(); });
        }
    }
    m_wake.notify_one();
}

void DatabaseThread::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) {
            return;
        }
        m_finishing = true;
        m_wanted.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
    m_thread.join();
    const std::lock_guard lock(m_mutex);
    m_finishing = false;
}

void DatabaseThread::resumeAtHome(std::coroutine_handle<> coroutine)
{
    QCoreApplication::postEvent(m_home.get(), new ResumeEvent(coroutine));
}

bool DatabaseThread::awaitBriefly(std::atomic<Handoff>& state)
{
    const auto answered = [&state] { return state.load(std::memory_order_acquire) == Handoff::done; };
    if (t_submittedFirst && waitFor(t_serving > 0 ? kServingWait : kHomeWait, answered)) {
        return true;
    }
    auto expected = Handoff::pending;
    if (state.compare_exchange_strong(expected, Handoff::parked, std::memory_order_acq_rel)) {
        return false;
    }
    // It answered between the last look and the parking.
    return true;
}

void DatabaseThread::lingerForWork() const
{
    waitFor(kLinger, [this] { return m_wanted.load(std::memory_order_acquire); });
}

void DatabaseThread::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_first == nullptr && !m_finishing) {
            m_wanted.store(false, std::memory_order_relaxed);
            lock.unlock();
            lingerForWork();
            lock.lock();
        }
        m_wake.wait(lock, [this] { return m_first != nullptr || m_finishing; });
        detail::DatabaseJobNode* const job = m_first;
        if (!job) {
            return;
        }
        m_first = job->m_next;
        if (!m_first) {
            m_last = nullptr;
        }
        job->m_next = nullptr;
        lock.unlock();
        job->run();
        lock.lock();
    }
}

} // namespace zavod

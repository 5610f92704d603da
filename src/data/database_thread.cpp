#include "data/database_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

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

// A look-up by key, a count or a small write answers within tens of microseconds. Waiting that
// long for it saves both thread wake-ups, which on a virtual machine cost tens of microseconds
// each; a longer job parks its coroutine as before. Both waits stay this short because a waiting
// thread holds a core: on a machine with more busy threads than cores (a test run, a small till
// PC) a longer wait takes the time from the very threads that would answer it.
constexpr std::chrono::microseconds kHomeWait{50};
// Long enough to catch the next job of a burst (a screen's follow-up read, a phone's requests
// at thousands a second); an idle thread waits once, this long, and then sleeps.
constexpr std::chrono::microseconds kLinger{50};

// Whether the job this thread submitted last found the queue empty. Only such a job is worth the
// wait of its awaiting coroutine, which `awaitBriefly` does right after `submit`: a job queued
// behind others parks at once, and its thread goes on with its own work while the queue runs.
thread_local bool t_submittedFirst = false;

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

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
    const bool mayWait = t_submittedFirst;
    const auto until
        = std::chrono::steady_clock::now() + (mayWait ? kHomeWait : std::chrono::microseconds::zero());
    do {
        if (mayWait && state.load(std::memory_order_acquire) == Handoff::done) {
            return true;
        }
        relax();
    } while (std::chrono::steady_clock::now() < until);
    auto expected = Handoff::pending;
    if (state.compare_exchange_strong(expected, Handoff::parked, std::memory_order_acq_rel)) {
        return false;
    }
    // It answered between the last look and the parking.
    return true;
}

void DatabaseThread::lingerForWork() const
{
    const auto until = std::chrono::steady_clock::now() + kLinger;
    while (!m_wanted.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
        relax();
    }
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

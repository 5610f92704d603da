#include "data/database_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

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
        if (m_last) {
            m_last->m_next = job;
        } else {
            m_first = job;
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

void DatabaseThread::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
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

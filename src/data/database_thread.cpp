#include "data/database_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// glibc hands the free top of a thread's heap back to the system once it passes the trim
// threshold (128 KiB at first), and the next allocation takes it back page fault by page fault.
// The database thread crosses that line with nearly every write: SQLite builds a small table for
// each CHECK constraint's IN list and frees it at the end of the statement, so a checkout paid
// for its pages again with every statement, several times its SQL. Keeping up to a few
// megabytes of freed memory ends that; blocks larger than the map threshold still go straight
// back to the system when freed.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        constexpr int kTrimThreshold = 32 * 1024 * 1024;
        constexpr int kMapThreshold = 4 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

DatabaseThread::DatabaseThread()
    : m_home(std::make_unique<Home>())
{
    keepFreedMemoryForReuse();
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

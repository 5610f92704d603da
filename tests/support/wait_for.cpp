#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace zavod::test {

namespace {

// Sleeps in the event loop for at most `ms`, waking for any event (a finished job, a timer).
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "waitFor: the condition did not hold within " << timeout.count() << " ms";
            return false;
        }
        runEventLoopFor(2);
    }
    return true;
}

void drainEvents()
{
    // A handled event may post the next one (a deletion that posts a layout request, say), so a
    // few passes; each one only runs what is there.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace zavod::test

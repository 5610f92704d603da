#include "core/async.h"

#include <QDebug>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace zavod {

namespace detail {

void logDetachedFailure(const QString& what, const char* error)
{
    qWarning().noquote() << what + QStringLiteral(" failed: ") + QString::fromUtf8(error);
}

QCoro::Task<> runDetachedImpl(QString what, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logDetachedFailure(what, e.what());
    } catch (...) {
        logDetachedFailure(what, "unknown error");
    }
}

} // namespace detail

void runDetached(const QString& what, QCoro::Task<> task)
{
    // QCoro tasks start eagerly; the wrapper's frame frees itself when the task ends.
    detail::runDetachedImpl(what, std::move(task));
}

QCoro::Task<> nextEventLoopTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    // The timer's own awaiter: awaiting its private-argument signal binds a reference to null.
    co_await timer;
}

} // namespace zavod

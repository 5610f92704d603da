/*
 * Turns socket signals, a timer and a condition into one awaitable result. Each wait stores its
 * condition and starts the timer; then signals lead to `check` or `settle`, and the first outcome
 * decided ends the wait.
 */
#include "printing/socket_watch.h"

#include <QAbstractSocket>

#include <qcoro/qcorosignal.h>

namespace zavod {

SocketWatch::SocketWatch(QAbstractSocket& socket)
    : m_socket(socket)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { settle(Outcome::timedOut); });
    connect(&m_socket, &QAbstractSocket::connected, this, &SocketWatch::check);
    connect(&m_socket, &QAbstractSocket::bytesWritten, this, &SocketWatch::check);
    connect(&m_socket, &QAbstractSocket::stateChanged, this, &SocketWatch::check);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this] { settle(Outcome::failed); });
}

QCoro::Task<SocketWatch::Outcome> SocketWatch::untilConnected(std::chrono::milliseconds timeout)
{
    // The connection attempt must already be under way, because an unconnected socket settles as
    // failed at once.
    return wait([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, timeout);
}

QCoro::Task<SocketWatch::Outcome> SocketWatch::untilAllWritten(std::chrono::milliseconds timeout)
{
    return wait([this] { return m_socket.bytesToWrite() == 0; }, timeout);
}

QCoro::Task<SocketWatch::Outcome> SocketWatch::wait(
    std::function<bool()> reached, std::chrono::milliseconds timeout)
{
    m_reached = std::move(reached);
    m_outcome = Outcome::pending;
    m_timer.start(timeout);
    // The condition may already hold, with no further signal to come. In that case `settle` runs
    // here and the loop below is skipped.
    check();
    // The signal is delivered queued, so the caller resumes outside the socket's own signal and
    // may destroy the socket right away.
    while (m_outcome == Outcome::pending) {
        co_await qCoro(this, &SocketWatch::settled);
    }
    co_return m_outcome;
}

void SocketWatch::check()
{
    if (m_outcome != Outcome::pending || !m_reached) {
        return;
    }
    // A socket that dropped, with or without an error report, has failed whatever it reached.
    const bool lost = m_socket.state() == QAbstractSocket::UnconnectedState;
    // Tested before the condition, since a dropped socket may also have nothing left to write and
    // would otherwise count as reached.
    if (lost) {
        settle(Outcome::failed);
    } else if (m_reached()) {
        settle(Outcome::reached);
    }
}

void SocketWatch::settle(Outcome outcome)
{
    if (m_outcome != Outcome::pending || !m_reached) {
        return;
    }
    m_outcome = outcome;
    // Late signals find no condition and change nothing until the next wait stores one.
    m_reached = nullptr;
    m_timer.stop();
    Q_EMIT settled();
}

} // namespace zavod

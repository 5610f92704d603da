#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QAbstractSocket;

namespace zavod {

// Waits on the UI thread for a socket to reach a state — connected, or everything written — and
// ends the wait early on a socket error or when a time-out passes. One wait at a time.
class SocketWatch : public QObject {
    Q_OBJECT
public:
    enum class Outcome { pending, reached, failed, timedOut };

    explicit SocketWatch(QAbstractSocket& socket);

    QCoro::Task<Outcome> untilConnected(std::chrono::milliseconds timeout);
    QCoro::Task<Outcome> untilAllWritten(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void settled();

private:
    QCoro::Task<Outcome> wait(std::function<bool()> reached, std::chrono::milliseconds timeout);
    void check();
    void settle(Outcome outcome);

    QAbstractSocket& m_socket;
    QTimer m_timer;
    std::function<bool()> m_reached;
    Outcome m_outcome = Outcome::pending;
};

} // namespace zavod

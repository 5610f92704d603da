#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <memory>

namespace zavod::test {

// A network printer on 127.0.0.1 that reads everything it is sent, one connection after another.
class LoopbackPrinter : public QObject {
    Q_OBJECT
public:
    LoopbackPrinter();

    quint16 port() const { return m_server.serverPort(); }
    // Everything received on closed connections, in order.
    const QByteArray& received() const { return m_received; }
    int finishedJobs() const { return m_finishedJobs; }
    // Spins the event loop until `count` connections have closed; false after a generous wait.
    bool waitForJobs(int count);

private:
    void accept();

    QTcpServer m_server;
    QByteArray m_received;
    int m_finishedJobs = 0;
};

// A printer on 127.0.0.1 that lets connections in but never reads: what it is sent piles up in
// the system's buffers until they are full. Plain system sockets, so that no Qt object reads
// behind the test's back.
class StalledPrinter {
public:
    // `backlog` connections may wait to be accepted; none ever is.
    explicit StalledPrinter(int backlog = 16);
    ~StalledPrinter();
    StalledPrinter(const StalledPrinter&) = delete;
    StalledPrinter& operator=(const StalledPrinter&) = delete;

    quint16 port() const { return m_port; }
    // Opens connections until the backlog is full, so that a further connect is never answered.
    void fillBacklog();

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

// A port on 127.0.0.1 that nothing listens on: connecting to it is refused.
quint16 closedPort();

} // namespace zavod::test

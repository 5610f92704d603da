#include "support/loopback_printer.h"

#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zavod::test {

LoopbackPrinter::LoopbackPrinter()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("loopback printer cannot listen");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackPrinter::accept);
}

void LoopbackPrinter::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(
            socket, &QTcpSocket::readyRead, this, [this, socket] { m_received.append(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Takes the last bytes before counting the job, so a test that saw the count also sees
            // the data. The socket is emitting this signal, hence the deferred delete.
            m_received.append(socket->readAll());
            ++m_finishedJobs;
            socket->deleteLater();
        });
    }
}

bool LoopbackPrinter::waitForJobs(int count)
{
    return test::waitFor([this, count] { return m_finishedJobs >= count; }, std::chrono::milliseconds(20000));
}

namespace {

sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Asks the kernel which port it assigned after a bind to port 0.
quint16 boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("getsockname failed");
    }
    return ntohs(address.sin_port);
}

int boundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
    return fd;
}

} // namespace

StalledPrinter::StalledPrinter(int backlog)
    : m_listener(boundSocket())
{
    if (::listen(m_listener, backlog) != 0) {
        throw std::runtime_error("stalled printer cannot listen");
    }
    m_port = boundPort(m_listener);
}

StalledPrinter::~StalledPrinter()
{
    for (const int fd : m_fillers) {
        ::close(fd);
    }
    ::close(m_listener);
}

void StalledPrinter::fillBacklog()
{
    const sockaddr_in address = loopbackAddress(m_port);
    // The kernel completes connections into the accept queue until it is full and then drops
    // further handshakes, so the first connect that does not complete at once marks the queue full.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Kept open so that it holds its place in the queue, and stored before the connect so that
        // the destructor closes the last one too.
        m_fillers.append(fd);
        // Limits a blocking connect to 0.2 s. With a backlog of 16, Linux queues 17 connections
        // and the 18th times out.
        const timeval wait{0, 200'000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            return;
        }
    }
    throw std::runtime_error("the backlog never filled");
}

quint16 closedPort()
{
    // Bound but never put into listening, so a connect to it is refused.
    const int fd = boundSocket();
    const quint16 port = boundPort(fd);
    ::close(fd);
    return port;
}

} // namespace zavod::test

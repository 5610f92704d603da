/*
 * Sends one print job over a fresh TCP connection in a coroutine that connects, writes and closes,
 * suspending while a watch object waits on the socket. Each wait ends as reached, timed out or
 * otherwise, and the last two become exceptions with a message for the user. Host and bytes are
 * taken by value, so they outlive every suspension.
 */
#include "printing/lan_printer.h"

#include "printing/printer_exception.h"
#include "printing/socket_watch.h"

#include <QTcpSocket>

#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString unreachable(const QString& address, const QString& reason)
{
    QString message = u"Could not reach the printer at "_s + address;
    if (!reason.isEmpty()) {
        message += u" \u2014 "_s + reason;
    }
    return message + u". Is it powered on and on the network?"_s;
}

} // namespace

QCoro::Task<> sendToLanPrinter(QString host, int port, QByteArray bytes, LanPrinterTimeouts timeouts)
{
    if (host.isEmpty()) {
        throw PrinterException(
            u"No LAN printer configured. Set the printer IP address in Settings > Printing."_s);
    }
    const QString address = host + u':' + QString::number(port);

    auto socket = std::make_unique<QTcpSocket>();
    // Declared after the socket it refers to, so it is destroyed first on every way out,
    // exceptions included.
    SocketWatch watch(*socket);
    // Some printers report their status unasked; unread input would turn the final close into a
    // reset that can cut off the end of the job.
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &watch, [raw = socket.get()] { raw->readAll(); });

    socket->connectToHost(host, static_cast<quint16>(port));
    SocketWatch::Outcome outcome = co_await watch.untilConnected(timeouts.connect);
    if (outcome == SocketWatch::Outcome::timedOut) {
        socket->abort();
        throw PrinterException(unreachable(address, u"Connection timed out"_s));
    }
    if (outcome != SocketWatch::Outcome::reached) {
        throw PrinterException(unreachable(address, socket->errorString()));
    }

    // This only queues the bytes in the socket's buffer; the wait that follows lets the event loop
    // pass them to the system.
    socket->write(bytes);
    outcome = co_await watch.untilAllWritten(timeouts.send);
    if (outcome == SocketWatch::Outcome::timedOut) {
        socket->abort();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeouts.send).count();
        throw PrinterException(u"Connection to the printer at "_s + address + u" timed out ("_s
            + QString::number(seconds) + u" s)."_s);
    }
    if (outcome != SocketWatch::Outcome::reached) {
        throw PrinterException(unreachable(address, socket->errorString()));
    }
    // An orderly close, reached only once the buffer has drained, unlike the abort after a
    // timeout, which drops whatever is still queued.
    socket->disconnectFromHost();
}

} // namespace zavod

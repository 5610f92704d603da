#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QUdpSocket;

namespace zavod {

// An IPv4 address and port, both in host order.
struct Ipv4Endpoint {
    quint32 address = 0;
    quint16 port = 0;
};

// Reads the datagrams waiting on a bound IPv4 UDP socket, many per system call where the system
// has one for it (Linux), one at a time through the socket elsewhere. Each datagram lands in a
// slot of its own with room for a 4-byte header in front of it, so that a relay can prefix one
// without moving the payload.
class DatagramReceiver {
public:
    static constexpr int kSlotCount = 32;
    static constexpr qsizetype kHeaderRoom = 4;
    // The largest UDP payload and then some: a longer datagram arrives cut to this.
    static constexpr qsizetype kMaxDatagram = 65'536;

    struct Result {
        int count = 0;
        // Nothing was left waiting; the socket signals readyRead again for the next datagram.
        bool drained = false;
        // Empty unless reading failed (other than for want of a datagram).
        QString error;
    };

    DatagramReceiver();
    ~DatagramReceiver();
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    // Fills slots 0 … count − 1 without waiting. Call again, after the slots have been used, until
    // the result says drained: a readyRead handler that stops earlier gets no further signal.
    Result receive(QUdpSocket& socket);

    // The slot's datagram; `kHeaderRoom` bytes before it are free to write.
    char* data(int slot) { return m_buffer.data() + slot * kSlotStride + kHeaderRoom; }
    qsizetype size(int slot) const { return m_sizes[static_cast<size_t>(slot)]; }
    Ipv4Endpoint from(int slot) const { return m_from[static_cast<size_t>(slot)]; }

private:
    static constexpr qsizetype kSlotStride = kHeaderRoom + kMaxDatagram;

    // Reads one datagram into `slot` through the socket itself; false when none was waiting or
    // the read failed (then `error` says why).
    bool receiveThroughSocket(QUdpSocket& socket, int slot, QString* error);

    QByteArray m_buffer;
    std::vector<qsizetype> m_sizes;
    std::vector<Ipv4Endpoint> m_from;
    struct Native;
    std::unique_ptr<Native> m_native;
};

// Datagrams to send from bound IPv4 UDP sockets, collected while a burst is read and then sent
// together: one system call per run of datagrams from the same socket where the system has one for
// it (Linux), one call per datagram through the socket elsewhere. Order is kept.
class DatagramSender {
public:
    struct Failure {
        QUdpSocket* socket = nullptr;
        Ipv4Endpoint to;
        // What the caller gave with the datagram, to tell its kinds apart.
        int tag = 0;
        QString error;
    };

    DatagramSender();
    ~DatagramSender();
    DatagramSender(const DatagramSender&) = delete;
    DatagramSender& operator=(const DatagramSender&) = delete;

    // `data` must stay as it is until the next `flush`.
    void add(QUdpSocket& socket, const char* data, qsizetype size, Ipv4Endpoint to, int tag);
    // Keeps (a shared copy of) `bytes` until the next `flush`.
    void add(QUdpSocket& socket, const QByteArray& bytes, Ipv4Endpoint to, int tag);
    bool isEmpty() const { return m_entries.empty(); }

    // Sends everything added, in order; the datagrams that could not be sent, which are dropped.
    std::vector<Failure> flush();

private:
    struct Entry {
        QUdpSocket* socket = nullptr;
        const char* data = nullptr;
        qsizetype size = 0;
        Ipv4Endpoint to;
        int tag = 0;
    };

    // Sends entries [first, last), all from one socket; adds the failures.
    void sendRun(size_t first, size_t last, std::vector<Failure>* failures);

    std::vector<Entry> m_entries;
    std::vector<QByteArray> m_held;
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace zavod

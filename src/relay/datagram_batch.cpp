/*
 * Moves UDP datagrams in batches: with recvmmsg and sendmmsg where they are enabled, and one by
 * one through QUdpSocket elsewhere. A receive fills numbered slots with bytes, sizes and senders,
 * starting again at slot 0 on each call, so the caller must be done with a batch before asking for
 * the next. Sending takes two steps: `add` queues entries and `flush` sends them in order, grouped
 * by socket, then empties the queue and returns what failed.
 */
#include "relay/datagram_batch.h"

#include <QHostAddress>
#include <QUdpSocket>

// The batched calls are Linux's; ZAVOD_PORTABLE_DATAGRAMS builds the path of the other systems
// there too, to check that it still compiles and passes the tests.
#if defined(Q_OS_LINUX) && !defined(ZAVOD_PORTABLE_DATAGRAMS)
#define ZAVOD_BATCHED_DATAGRAMS 1
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace zavod {

namespace {

#ifdef ZAVOD_BATCHED_DATAGRAMS
// The most datagrams one sendmmsg call is given.
constexpr size_t kSendChunk = 64;

// POSIX allows the two codes to differ, so both are tested; they mean that nothing is waiting, not
// that the socket is broken.
bool isWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The kernel wants port and address in network byte order: port 5000, which is 0x1388, has to lie
// in memory as 13 88.
sockaddr_in toSockaddr(Ipv4Endpoint endpoint)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(endpoint.port);
    out.sin_addr.s_addr = htonl(endpoint.address);
    return out;
}
#endif

} // namespace

// --- receiving ---

#ifdef ZAVOD_BATCHED_DATAGRAMS
struct DatagramReceiver::Native {
    // Entry i of the three arrays belongs to slot i, and its header points into the other two. The
    // arrays keep their size, so those pointers stay valid.
    std::vector<mmsghdr> messages = std::vector<mmsghdr>(kSlotCount);
    std::vector<iovec> vectors = std::vector<iovec>(kSlotCount);
    std::vector<sockaddr_in> names = std::vector<sockaddr_in>(kSlotCount);
};
#else
// Empty, so that the member and the constructor are the same on both paths.
struct DatagramReceiver::Native { };
#endif

DatagramReceiver::DatagramReceiver()
    // Most of it is never touched, and so never takes memory.
    : m_buffer(kSlotCount * kSlotStride, Qt::Uninitialized)
    , m_sizes(kSlotCount)
    , m_from(kSlotCount)
    , m_native(std::make_unique<Native>())
{
}

// Defined here because `unique_ptr` needs the complete `Native` to delete it; the sender's
// destructor is here for the same reason.
DatagramReceiver::~DatagramReceiver() = default;

// Reads one datagram into `slot` and returns false when there is none or the read fails. Only a
// real failure writes `error`; an empty socket leaves it alone. A datagram of 0 bytes is a
// success, hence the test for below 0.
bool DatagramReceiver::receiveThroughSocket(QUdpSocket& socket, int slot, QString* error)
{
    QHostAddress from;
    quint16 port = 0;
    const qint64 size = socket.readDatagram(data(slot), kMaxDatagram, &from, &port);
    if (size < 0) {
        if (socket.error() != QAbstractSocket::TemporaryError) {
            *error = socket.errorString();
        }
        return false;
    }
    m_sizes[static_cast<size_t>(slot)] = static_cast<qsizetype>(size);
    m_from[static_cast<size_t>(slot)] = {from.toIPv4Address(), port};
    return true;
}

// The caller should call again until `drained` is set. If recvmmsg brings 3 datagrams and the
// socket's own read then finds another, that one goes into slot 3, the count is 4 and `drained` is
// not set; if it finds none, the count stays 3 and `drained` is set.
DatagramReceiver::Result DatagramReceiver::receive(QUdpSocket& socket)
{
    Result result;
#ifdef ZAVOD_BATCHED_DATAGRAMS
    const auto fd = static_cast<int>(socket.socketDescriptor());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto index = static_cast<size_t>(slot);
        m_native->vectors[index] = {data(slot), static_cast<size_t>(kMaxDatagram)};
        mmsghdr& message = m_native->messages[index];
        // Rebuilt for each call, because the kernel writes the length of the name and of the
        // datagram back into the header.
        message = {};
        message.msg_hdr.msg_name = &m_native->names[index];
        message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        message.msg_hdr.msg_iov = &m_native->vectors[index];
        message.msg_hdr.msg_iovlen = 1;
    }
    // MSG_DONTWAIT makes the call return with what is there instead of waiting until all slots are
    // full.
    const int count
        = fd < 0 ? -1 : ::recvmmsg(fd, m_native->messages.data(), kSlotCount, MSG_DONTWAIT, nullptr);
    const int failure = count < 0 ? errno : 0;
    for (int slot = 0; slot < count; ++slot) {
        const auto index = static_cast<size_t>(slot);
        const sockaddr_in& name = m_native->names[index];
        m_sizes[index] = static_cast<qsizetype>(m_native->messages[index].msg_len);
        // A sender that is not IPv4 leaves a default endpoint, not the remains of an earlier
        // batch.
        m_from[index] = name.sin_family == AF_INET
            ? Ipv4Endpoint{ntohl(name.sin_addr.s_addr), ntohs(name.sin_port)}
            : Ipv4Endpoint{};
    }
    result.count = std::max(count, 0);
    // No slot is free for the extra read below, and more datagrams may be waiting, so `drained` is
    // not set.
    if (count == kSlotCount) {
        return result;
    }
    if (count < 0 && !isWouldBlock(failure)) {
        result.error = qt_error_string(failure);
    }
    // The socket signals readyRead again only after a read of its own, which also catches a
    // datagram that arrived since.
    if (receiveThroughSocket(socket, result.count, &result.error)) {
        ++result.count;
    } else {
        result.drained = true;
    }
#else
    // Ends at the first read that gives nothing, be it for an empty socket or an error; `error`
    // tells the two apart.
    while (result.count < kSlotCount) {
        if (!receiveThroughSocket(socket, result.count, &result.error)) {
            result.drained = true;
            break;
        }
        ++result.count;
    }
#endif
    return result;
}

// --- sending ---

#ifdef ZAVOD_BATCHED_DATAGRAMS
struct DatagramSender::Native {
    // Sized for one chunk and refilled for the next, however long the queue is.
    std::vector<mmsghdr> messages = std::vector<mmsghdr>(kSendChunk);
    std::vector<iovec> vectors = std::vector<iovec>(kSendChunk);
    std::vector<sockaddr_in> names = std::vector<sockaddr_in>(kSendChunk);
};
#else
struct DatagramSender::Native { };
#endif

DatagramSender::DatagramSender()
    : m_native(std::make_unique<Native>())
{
}

DatagramSender::~DatagramSender() = default;

// Stores only the pointers: the bytes and the socket must stay valid and unchanged until `flush`
// has returned.
void DatagramSender::add(QUdpSocket& socket, const char* data, qsizetype size, Ipv4Endpoint to, int tag)
{
    m_entries.push_back({&socket, data, size, to, tag});
}

void DatagramSender::add(QUdpSocket& socket, const QByteArray& bytes, Ipv4Endpoint to, int tag)
{
    // A moved QByteArray keeps its data where it is, so the pointer outlives the vector's growth.
    m_held.push_back(bytes);
    m_entries.push_back({&socket, m_held.back().constData(), bytes.size(), to, tag});
}

// Only neighbours with the same socket form a run, which keeps the order of the queue: sockets A,
// A, B, A give the runs 0 to 2, 2 to 3 and 3 to 4, each end excluded. Failed entries are cleared
// with the rest, so a retry is up to the caller.
std::vector<DatagramSender::Failure> DatagramSender::flush()
{
    std::vector<Failure> failures;
    size_t first = 0;
    while (first < m_entries.size()) {
        size_t last = first + 1;
        while (last < m_entries.size() && m_entries[last].socket == m_entries[first].socket) {
            ++last;
        }
        sendRun(first, last, &failures);
        first = last;
    }
    m_entries.clear();
    m_held.clear();
    return failures;
}

// Takes the entries from `first` up to but not including `last`; the run must not be empty, since
// its first entry names the socket.
void DatagramSender::sendRun(size_t first, size_t last, std::vector<Failure>* failures)
{
    QUdpSocket& socket = *m_entries[first].socket;
#ifdef ZAVOD_BATCHED_DATAGRAMS
    const auto fd = static_cast<int>(socket.socketDescriptor());
    while (first < last) {
        // A run of 150 entries goes out as 64, 64 and 22 when each call sends its whole chunk.
        const size_t count = std::min(last - first, kSendChunk);
        for (size_t i = 0; i < count; ++i) {
            const Entry& entry = m_entries[first + i];
            m_native->names[i] = toSockaddr(entry.to);
            // The cast is needed because `iovec` has no const form; sending only reads the bytes.
            m_native->vectors[i] = {const_cast<char*>(entry.data), static_cast<size_t>(entry.size)};
            mmsghdr& message = m_native->messages[i];
            message = {};
            message.msg_hdr.msg_name = &m_native->names[i];
            message.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            message.msg_hdr.msg_iov = &m_native->vectors[i];
            message.msg_hdr.msg_iovlen = 1;
        }
        const int sent
            = fd < 0 ? -1 : ::sendmmsg(fd, m_native->messages.data(), static_cast<unsigned>(count), 0);
        // The kernel may take fewer than it was given. If it sends 10 of 64, `first` moves on by
        // 10 and the next chunk starts with the 11th. Each pass sends or drops at least one entry,
        // so the loop ends.
        if (sent > 0) {
            first += static_cast<size_t>(sent);
            continue;
        }
        // The first of the chunk failed: it is dropped and the rest go on.
        const Entry& entry = m_entries[first];
        failures->push_back(
            {entry.socket, entry.to, entry.tag, fd < 0 ? socket.errorString() : qt_error_string(errno)});
        ++first;
    }
#else
    // A failed write is noted and the loop goes on, so one bad destination does not hold up the
    // others.
    for (size_t i = first; i < last; ++i) {
        const Entry& entry = m_entries[i];
        if (socket.writeDatagram(entry.data, entry.size, QHostAddress(entry.to.address), entry.to.port) < 0) {
            failures->push_back({entry.socket, entry.to, entry.tag, socket.errorString()});
        }
    }
#endif
}

} // namespace zavod

#include "relay/datagram_batch.h"
#include "support/wait_for.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zavod {
namespace {

using test::waitFor;

constexpr quint32 kLoopback = 0x7F00'0001;

QUdpSocket* boundSocket(QUdpSocket& socket)
{
    EXPECT_TRUE(socket.bind(QHostAddress(kLoopback), 0, QAbstractSocket::DontShareAddress))
        << socket.errorString().toStdString();
    return &socket;
}

struct Arrival {
    QByteArray bytes;
    quint32 address = 0;
    quint16 port = 0;
};

// Reads like the relay does: a readyRead handler that takes bursts until the receiver says
// drained, writing a header in front of every slot before looking at any of them.
class BurstReader {
public:
    explicit BurstReader(QUdpSocket& socket)
        : m_socket(socket)
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { read(); });
    }

    std::vector<Arrival> arrivals;
    int largestBurst = 0;
    bool stoppedUndrained = false;

private:
    void read()
    {
        for (;;) {
            const DatagramReceiver::Result burst = m_receiver.receive(m_socket);
            EXPECT_TRUE(burst.error.isEmpty()) << burst.error.toStdString();
            largestBurst = std::max(largestBurst, burst.count);
            for (int slot = 0; slot < burst.count; ++slot) {
                std::copy_n("HDR!", DatagramReceiver::kHeaderRoom,
                    m_receiver.data(slot) - DatagramReceiver::kHeaderRoom);
            }
            for (int slot = 0; slot < burst.count; ++slot) {
                const Ipv4Endpoint from = m_receiver.from(slot);
                arrivals.push_back(
                    {QByteArray(m_receiver.data(slot), m_receiver.size(slot)), from.address, from.port});
            }
            if (burst.drained) {
                return;
            }
        }
    }

    QUdpSocket& m_socket;
    DatagramReceiver m_receiver;
};

QByteArray numbered(int number, qsizetype size)
{
    return QByteArray(size, static_cast<char>(number));
}

TEST(DatagramBatchTest, AReaderTakesAWholeBurstInOrderAndIsSignalledForTheNextDatagram)
{
    QUdpSocket receiving;
    QUdpSocket first;
    QUdpSocket second;
    boundSocket(receiving);
    boundSocket(first);
    boundSocket(second);
    BurstReader reader(receiving);

    // More than one burst's slots, from two senders by turns, sent before the event loop runs;
    // empty, one-byte and the largest IPv4 datagram among them (the largest one adjoins the
    // header room of the slot after it).
    std::vector<std::pair<QUdpSocket*, QByteArray>> sent;
    const int count = DatagramReceiver::kSlotCount + 8;
    for (int i = 0; i < count; ++i) {
        const qsizetype size = i == 3 ? 0 : i == 4 ? 1 : i == 5 ? 65'507 : 100 + i;
        sent.emplace_back(i % 2 == 0 ? &first : &second, numbered(i, size));
    }
    for (const auto& [from, bytes] : sent) {
        ASSERT_EQ(from->writeDatagram(bytes, QHostAddress(kLoopback), receiving.localPort()), bytes.size())
            << from->errorString().toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return reader.arrivals.size() >= sent.size(); }));
    ASSERT_EQ(reader.arrivals.size(), sent.size());
    EXPECT_EQ(reader.largestBurst, DatagramReceiver::kSlotCount);
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.arrivals[i].bytes, sent[i].second);
        EXPECT_EQ(reader.arrivals[i].address, kLoopback);
        EXPECT_EQ(reader.arrivals[i].port, sent[i].first->localPort());
    }

    // The handler read everything through the batch; the socket must still signal a new datagram.
    ASSERT_EQ(first.writeDatagram("late", QHostAddress(kLoopback), receiving.localPort()), 4);
    ASSERT_TRUE(waitFor([&] { return reader.arrivals.size() == sent.size() + 1; }));
    EXPECT_EQ(reader.arrivals.back().bytes, "late");
}

TEST(DatagramBatchTest, ASenderKeepsOrderAcrossSocketsHoldsCopiesAndGoesOnPastAFailure)
{
    QUdpSocket receiving;
    QUdpSocket first;
    QUdpSocket second;
    boundSocket(receiving);
    boundSocket(first);
    boundSocket(second);
    BurstReader reader(receiving);
    const Ipv4Endpoint to{kLoopback, receiving.localPort()};

    DatagramSender sender;
    std::vector<std::pair<QUdpSocket*, QByteArray>> expected;
    // Longer than one system call's share, with runs from each socket and a copy held for a
    // datagram whose source is gone before the flush.
    std::vector<QByteArray> kept;
    for (int i = 0; i < 80; ++i) {
        QUdpSocket* from = (i / 10) % 2 == 0 ? &first : &second;
        if (i % 3 == 0) {
            sender.add(*from, numbered(i, 50 + i), to, 1);
        } else {
            kept.push_back(numbered(i, 50 + i));
            sender.add(*from, kept.back().constData(), kept.back().size(), to, 1);
        }
        expected.emplace_back(from, numbered(i, 50 + i));
        if (i == 41) {
            // Port 0 is refused by the system: that one is reported and dropped, not the rest.
            sender.add(*from, "lost", 4, Ipv4Endpoint{kLoopback, 0}, 7);
        }
    }
    ASSERT_FALSE(sender.isEmpty());
    const std::vector<DatagramSender::Failure> failures = sender.flush();
    EXPECT_TRUE(sender.isEmpty());
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].tag, 7);
    EXPECT_EQ(failures[0].socket, (41 / 10) % 2 == 0 ? &first : &second);
    EXPECT_EQ(failures[0].to.port, 0);
    EXPECT_FALSE(failures[0].error.isEmpty());

    ASSERT_TRUE(waitFor([&] { return reader.arrivals.size() >= expected.size(); }));
    ASSERT_EQ(reader.arrivals.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.arrivals[i].bytes, expected[i].second);
        EXPECT_EQ(reader.arrivals[i].port, expected[i].first->localPort());
    }
    EXPECT_TRUE(sender.flush().empty());
}

} // namespace
} // namespace zavod

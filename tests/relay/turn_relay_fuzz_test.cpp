// The relay's datagram entry fed the codec's corpus, signed requests of a real phone and
// ChannelData, each mutated by a seeded generator: no datagram may break it (the sanitizers
// watch), and none may be answered or relayed more than once.
#include "turn_namespace.h"
#include "turn_relay_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

// Everything waiting on the socket, read away; how many datagrams that was.
int drain(QUdpSocket& socket)
{
    // Counts without running the event loop, so what has not yet reached the socket is not seen.
    int count = 0;
    char buffer[65536];
    while (socket.hasPendingDatagrams()) {
        // The bytes are of no interest, but each datagram must be read or hasPendingDatagrams
        // would stay true and the loop would not end.
        socket.readDatagram(buffer, sizeof buffer);
        ++count;
    }
    return count;
}

// Makes one to four random changes to its own copy: overwrite a byte, cut the tail, insert a byte
// or flip a bit. The seed stays as it was for the next round.
QByteArray mutate(QByteArray bytes, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> byte(0, 255);
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
        // The empty case avoids a modulo by zero. Otherwise the index is below the size, so a cut
        // removes at least one byte; once the input is empty, just an insertion can change it.
        const auto at = bytes.isEmpty() ? 0 : static_cast<qsizetype>(random() % bytes.size());
        switch (kind(random)) {
        case 0:
            if (!bytes.isEmpty()) {
                bytes[at] = static_cast<char>(byte(random));
            }
            break;
        case 1:
            bytes.truncate(at);
            break;
        case 2:
            bytes.insert(at, static_cast<char>(byte(random)));
            break;
        default:
            if (!bytes.isEmpty()) {
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            }
            break;
        }
    }
    return bytes;
}

TEST(TurnRelayFuzzTest, NoDatagramBreaksTheRelayOrIsAnsweredTwice)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    // Allocation, permission and channel come first, so that inputs can reach the relaying paths
    // and not merely the refusals.
    const quint16 relayPort = phone.allocate();
    ASSERT_NE(relayPort, 0);
    TurnTestClient peer(kPeerAddress);
    phone.permit(kPeerAddress);
    phone.bindChannel(0x4000, kPeerAddress, peer.port());

    QList<QByteArray> seeds;
    const QDir corpus(QStringLiteral(ZAVOD_STUN_CORPUS_DIR));
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        seeds.append(file.readAll());
    }
    // A wrong corpus directory gives an empty list, not an error; this stops the test from passing
    // on next to nothing.
    ASSERT_GT(seeds.size(), 10);
    // The peer addresses are encoded with the transaction id, so these messages must carry the
    // same id as their attributes.
    const QByteArray id = newTransactionId();
    seeds.append(phone.sign(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(3600)})));
    seeds.append(phone.sign(StunMessage(StunMethod::createPermission, StunClass::request, id,
        {peerAttribute(kPeerAddress, 1, id), peerAttribute(u"192.168.7.7"_s, 1, id)})));
    seeds.append(phone.sign(StunMessage(StunMethod::channelBind, StunClass::request, id,
        {channelAttribute(0x4001), peerAttribute(kPeerAddress, peer.port(), id)})));
    seeds.append(phone.sign(turnRequest(StunMethod::allocate, {udpTransport()})));
    seeds.append(StunMessage(StunMethod::send, StunClass::indication, id,
        {peerAttribute(kPeerAddress, peer.port(), id), StunAttribute{stun::kData, "payload"}})
                     .encode(true));
    seeds.append(channelData(0x4000, "voice", 3));

    // The fixed seed makes a run repeatable with the same standard library.
    std::mt19937 random(20'261'217);
    // Left-over datagrams would be counted against the first input.
    drain(phone.client().socket());
    drain(peer.socket());
    int inputs = 0;
    for (int round = 0; round < 24; ++round) {
        for (const QByteArray& seed : seeds) {
            // Round 0 sends the seeds unchanged, so the valid requests are tried too.
            const QByteArray input = round == 0 ? seed : mutate(seed, random);
            fixture.relay().receiveClientDatagram(
                kTillAddress, input, phone.client().address(), phone.client().port());
            // Loopback delivers before the send returns: what one input caused is queued now.
            const int out = drain(phone.client().socket()) + drain(peer.socket());
            // Phone and peer are added up: an input that is both answered and relayed fails as
            // well.
            ASSERT_LE(out, 1) << "input " << input.toHex().toStdString();
            ++inputs;
        }
    }
    // With 24 rounds this takes at least 84 seeds (24 * 84 = 2016), six of them built above.
    EXPECT_GT(inputs, 2000);
    // Still serving.
    EXPECT_TRUE(phone.settle().isEmpty());
}

} // namespace
} // namespace zavod

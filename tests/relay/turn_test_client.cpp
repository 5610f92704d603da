/*
 * A UDP client for tests that share their event loop with the relay. Datagrams are taken one at a
 * time, and the wait for one runs the loop so that the relay can work. Waiting for a particular
 * answer sets other arrivals aside in a list that is read before the socket, so nothing is lost
 * and the order is kept. The free functions build requests, sign them with whatever parts a test
 * chooses, and read the error code of an answer.
 */
#include "turn_test_client.h"

#include "relay/stun_attribute.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

TurnTestClient::TurnTestClient(const QString& address, quint16 port)
{
    // A constructor cannot return a failure, so it is recorded in the running test, which goes on.
    EXPECT_TRUE(m_socket.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress))
        << address.toStdString() << ": " << m_socket.errorString().toStdString();
}

void TurnTestClient::sendTo(const QByteArray& bytes, const QHostAddress& address, quint16 port)
{
    EXPECT_EQ(m_socket.writeDatagram(bytes, address, port), bytes.size())
        << m_socket.errorString().toStdString();
}

// Hands out datagrams kept earlier, oldest first, before it waits on the socket.
std::optional<QByteArray> TurnTestClient::next(std::chrono::milliseconds timeout)
{
    if (m_kept.isEmpty()) {
        // Silent on a time-out: some callers expect one.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_socket.hasPendingDatagrams() && std::chrono::steady_clock::now() < deadline) {
            // The relay answers from the same event loop: run it a little, then look again.
            QEventLoop loop;
            // Ends each turn after about 2 ms, even if nothing else happens in the loop.
            QTimer::singleShot(2, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!m_socket.hasPendingDatagrams()) {
            return std::nullopt;
        }
        QByteArray datagram(static_cast<qsizetype>(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        const qint64 size = m_socket.readDatagram(datagram.data(), datagram.size());
        // A failed read returns -1 and becomes an empty datagram, not a time-out.
        datagram.resize(std::max<qint64>(size, 0));
        return datagram;
    }
    return m_kept.takeFirst();
}

std::optional<StunMessage> TurnTestClient::exchange(
    const QByteArray& bytes, const QHostAddress& address, quint16 port)
{
    const std::optional<StunMessage> sent = StunMessage::parse(bytes);
    EXPECT_TRUE(sent) << "the request does not parse";
    if (!sent) {
        return std::nullopt;
    }
    sendTo(bytes, address, port);
    // Kept apart until the loop is done: put into m_kept at once, they would come straight back
    // from next().
    QList<QByteArray> others;
    std::optional<StunMessage> answer;
    // Each datagram starts the time-out anew; the loop gives up after one full wait without any.
    while (std::optional<QByteArray> datagram = next()) {
        std::optional<StunMessage> message = StunMessage::parse(*datagram);
        if (message && message->transactionId() == sent->transactionId()) {
            answer = std::move(message);
            break;
        }
        others.append(*datagram);
    }
    // What was passed over arrived before what is still kept. With A, answer, C kept, A is put
    // back in front of C.
    m_kept = others + m_kept;
    return answer;
}

// The Binding serves as a marker: its answer follows those to earlier datagrams, so what comes
// before it is all they caused, including what was kept. Without an answer the test fails.
QList<QByteArray> TurnTestClient::settle(const QHostAddress& address, quint16 port)
{
    const StunMessage binding = turnRequest(StunMethod::binding);
    sendTo(binding.encode(true), address, port);
    QList<QByteArray> before;
    while (std::optional<QByteArray> datagram = next()) {
        const std::optional<StunMessage> message = StunMessage::parse(*datagram);
        if (message && message->transactionId() == binding.transactionId()) {
            return before;
        }
        before.append(*datagram);
    }
    ADD_FAILURE() << "the relay did not answer the Binding that settles";
    return before;
}

QByteArray newTransactionId()
{
    QByteArray id(12, Qt::Uninitialized);
    QRandomGenerator::global()->generate(id.begin(), id.end());
    return id;
}

// Draws a new id on each call. A request with encoded addresses needs its id beforehand and is
// built directly.
StunMessage turnRequest(StunMethod method, QList<StunAttribute> attributes)
{
    return StunMessage(method, StunClass::request, newTransactionId(), std::move(attributes));
}

// Appends the parts given and leaves out the others. The key is not checked against the user name,
// so a test can make them disagree.
QByteArray signRequest(const StunMessage& request, const std::optional<QString>& username,
    const std::optional<QString>& realm, const std::optional<QString>& nonce, const QByteArray& key)
{
    QList<StunAttribute> attributes = request.attributes();
    if (username) {
        attributes.append(StunAttribute::text(stun::kUsername, *username));
    }
    if (realm) {
        attributes.append(StunAttribute::text(stun::kRealm, *realm));
    }
    if (nonce) {
        attributes.append(StunAttribute::text(stun::kNonce, *nonce));
    }
    // Encoded last, so that the integrity covers the appended attributes; the transaction id is
    // kept.
    return StunMessage(request.method(), request.messageClass(), request.transactionId(), attributes)
        .encode(true, key);
}

int errorCodeOf(const StunMessage& message)
{
    const std::optional<QByteArray> value = message.attributeValue(stun::kErrorCode);
    if (!value || value->size() < 4) {
        return 0;
    }
    // The hundreds are in the low three bits of the third byte, the rest in the fourth: 4 and 38
    // give 438. Without a usable attribute the result is 0, which the tests read as success.
    return (static_cast<quint8>(value->at(2)) & 0x07) * 100 + static_cast<quint8>(value->at(3));
}

StunAttribute udpTransport()
{
    return StunAttribute{stun::kRequestedTransport, QByteArray("\x11\0\0\0", 4)};
}

} // namespace zavod::test

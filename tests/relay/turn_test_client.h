#pragma once

#include "relay/stun_message.h"
#include "relay/turn_credentials.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

#include <chrono>
#include <optional>

namespace zavod::test {

using namespace std::chrono_literals;

// A phone's UDP socket speaking STUN/TURN to a relay, built with the relay's own codec.
class TurnTestClient {
public:
    explicit TurnTestClient(const QString& address, quint16 port = 0);

    QHostAddress address() const { return m_socket.localAddress(); }
    quint16 port() const { return m_socket.localPort(); }
    QUdpSocket& socket() { return m_socket; }

    void sendTo(const QByteArray& bytes, const QHostAddress& address, quint16 port);
    // The next datagram from anywhere, or nothing after the time-out.
    std::optional<QByteArray> next(std::chrono::milliseconds timeout = 3s);
    // Sends and waits for the datagram that answers it: the message with the same transaction id
    // (others that arrive first are kept for `next`), or nothing.
    std::optional<StunMessage> exchange(const QByteArray& bytes, const QHostAddress& address, quint16 port);
    // Everything that arrived before the answer to a Binding sent now: the relay handles one
    // socket's datagrams in order, so this is all that earlier datagrams caused.
    QList<QByteArray> settle(const QHostAddress& address, quint16 port);

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_kept;
};

// A transaction id of 12 random bytes.
QByteArray newTransactionId();
// A request of the method with the attributes and a fresh transaction id.
StunMessage turnRequest(StunMethod method, QList<StunAttribute> attributes = {});
// The request with USERNAME, REALM and NONCE appended, signed with the key and fingerprinted.
// Nothing given for one of the three leaves it out.
QByteArray signRequest(const StunMessage& request, const std::optional<QString>& username,
    const std::optional<QString>& realm, const std::optional<QString>& nonce, const QByteArray& key);
// The code of an error response's ERROR-CODE, or 0.
int errorCodeOf(const StunMessage& message);
// REQUESTED-TRANSPORT UDP.
StunAttribute udpTransport();

} // namespace zavod::test

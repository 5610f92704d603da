#pragma once

#include "relay/turn_credentials.h"
#include "relay/turn_relay_server.h"
#include "support/test_environment.h"
#include "turn_test_client.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zavod::test {

// Runs the test inside the relay's network namespace (turn_namespace.h).
#define ZAVOD_IN_TURN_NAMESPACE()                                                                            \
    if (!::zavod::test::insideTurnNamespace()) {                                                             \
        ::zavod::test::runInsideTurnNamespace();                                                             \
        return;                                                                                              \
    }

inline const QString kTillAddress = QStringLiteral("10.203.0.1");
inline const QString kPeerAddress = QStringLiteral("10.203.0.2");
inline const QString kPhoneAddress = QStringLiteral("10.203.0.3");
inline constexpr quint16 kTurnPort = 3478;

// One relay listening on the till address, under a fake clock, with its sweep driven by hand and
// its sessions' liveness a set the test edits.
class TurnRelayFixture {
public:
    TurnRelayFixture();

    TurnRelayServer& relay() { return *m_relay; }
    const TurnCredentialSigner& signer() const { return *m_signer; }
    FakeClock& clock() { return *m_clock; }
    QHostAddress till() const { return QHostAddress(kTillAddress); }
    void sweep() { m_sweep(); }
    QSet<QString> revoked;

private:
    ScopedFakeClock m_clock;
    std::shared_ptr<TurnCredentialSigner> m_signer;
    std::function<void()> m_sweep;
    std::unique_ptr<TurnRelayServer> m_relay;
};

// A phone with credentials of its own talking to the fixture's relay.
class TurnPhone {
public:
    explicit TurnPhone(TurnRelayFixture& fixture, const QString& address = kPhoneAddress,
        const QString& peerId = QStringLiteral("phone-1"));

    TurnTestClient& client() { return m_client; }
    const TurnCredentials& credentials() const { return m_credentials; }
    QByteArray key() const;
    // Signed with the phone's credentials and a nonce the relay made for its address.
    QByteArray sign(const StunMessage& request) const;
    std::optional<StunMessage> send(const StunMessage& request);
    std::optional<StunMessage> sendRaw(const QByteArray& bytes);
    // A successful Allocate, asserted; its relayed port.
    quint16 allocate();
    void permit(const QString& peer);
    void bindChannel(quint16 number, const QString& peer, quint16 port);
    QList<QByteArray> settle() { return m_client.settle(m_fixture.till(), kTurnPort); }

private:
    TurnRelayFixture& m_fixture;
    TurnTestClient m_client;
    TurnCredentials m_credentials;
};

StunAttribute peerAttribute(const QString& address, quint16 port, const QByteArray& transactionId);
StunAttribute channelAttribute(quint16 number);
// The channel number, the length and the payload, and as many padding bytes.
QByteArray channelData(quint16 number, const QByteArray& payload, int padding = 0);

} // namespace zavod::test

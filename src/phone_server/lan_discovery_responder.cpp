/*
 * Drains the waiting UDP datagrams and puts each through three checks in turn: a local sender, the
 * probe text, then the sender's rate. A datagram that fails one is dropped without an answer. One
 * that passes is answered from the same socket, with a reply built at that moment. The counts per
 * sender last no longer than one binding, since `bind` starts with `close`.
 */
#include "phone_server/lan_discovery_responder.h"

#include "core/clock.h"
#include "phone_server/lan_address_rules.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kWindowMs = 1000;
// Senders remembered before the stale ones are let go.
constexpr qsizetype kMaxRememberedSenders = 1024;

} // namespace

LanDiscoveryResponder::LanDiscoveryResponder(const QHostAddress& address, quint16 port, int probesPerSecond)
    : m_address(address)
    , m_port(port)
    , m_probesPerSecond(probesPerSecond)
{
}

LanDiscoveryResponder::~LanDiscoveryResponder() = default;

bool LanDiscoveryResponder::bind(ReplyBuilder reply)
{
    // Lets go of the earlier socket and its counts first, so a repeated call can take the same
    // port and a failed one leaves nothing bound.
    close();
    m_reply = std::move(reply);
    // Qt turns broadcast on for every UDP socket it opens, so probes to the subnet's broadcast
    // address arrive as well.
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(m_address, m_port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qWarning().noquote() << u"LAN discovery could not bind UDP "_s + QString::number(m_port) + u": "_s
                + socket->errorString();
        return false;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &LanDiscoveryResponder::onReadyRead);
    m_socket = std::move(socket);
    return true;
}

void LanDiscoveryResponder::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
    m_windows.clear();
}

// A fixed window per sender, opened by its first probe: at 10 a second with the first at 0 ms, the
// eleventh at 999 ms is refused and one at 1000 ms opens a new window. Refused probes are not
// counted.
bool LanDiscoveryResponder::admit(const QHostAddress& sender)
{
    const qint64 now = Clock::current().monotonicMs();
    if (m_windows.size() >= kMaxRememberedSenders) {
        for (auto it = m_windows.begin(); it != m_windows.end();) {
            it = now - it->startMs >= kWindowMs ? m_windows.erase(it) : std::next(it);
        }
    }
    Window& window = m_windows[sender.toString()];
    // A count of zero marks an entry the lookup has just made, whose start is not a real time yet.
    if (window.count == 0 || now - window.startMs >= kWindowMs) {
        window = Window{now, 0};
    }
    if (window.count >= m_probesPerSecond) {
        return false;
    }
    ++window.count;
    return true;
}

void LanDiscoveryResponder::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()) {
            return;
        }
        const QHostAddress sender = datagram.senderAddress();
        if (!isLocalPeer(sender)) {
            continue;
        }
        // Malformed UTF-8 decodes to replacement characters, which no probe contains.
        if (QString::fromUtf8(datagram.data()).trimmed() != kProbe) {
            continue;
        }
        // Comes last, so that other traffic neither uses up a sender's answers nor adds an entry
        // to the map.
        if (!admit(sender)) {
            continue;
        }
        // An exception must not leave a slot called by Qt; caught here, it costs one reply and the
        // loop goes on.
        try {
            const QByteArray reply = m_reply ? m_reply() : QByteArray();
            if (m_socket->writeDatagram(reply, sender, static_cast<quint16>(datagram.senderPort())) < 0) {
                qWarning().noquote() << u"LAN discovery reply failed: "_s + m_socket->errorString();
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << u"LAN discovery reply failed: "_s + QString::fromUtf8(e.what());
        }
    }
}

} // namespace zavod

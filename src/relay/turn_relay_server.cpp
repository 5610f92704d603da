/*
 * Relays UDP datagrams between clients and private IPv4 peers with the TURN protocol. Listener
 * sockets take requests, Send indications and channel data; an authenticated Allocate opens a
 * second socket, through which the client's traffic to and from peers passes. Permissions and
 * channels belong to an allocation and expire by epoch time, which is tested on use and again by a
 * periodic sweep. Handlers queue their output in one shared sender, which is flushed after each
 * burst and before a socket closes. sync() brings the listeners in line with an address list, and
 * stop() is final.
 */
#include "relay/turn_relay_server.h"

#include "core/clock.h"
#include "core/stack_trace.h"
#include "relay/stun_attribute.h"
#include "relay/stun_message.h"
#include "relay/turn_credentials.h"

#include <QDebug>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The kinds of datagram sent, for the log line of a failure.
constexpr int kToPeer = 1;
constexpr int kToClient = 2;
// A warning key gets at most one log line in this time.
constexpr qint64 kThrottleMs = 60'000;
constexpr quint8 kUdpProtocol = 17;
constexpr quint8 kIpv4Family = 1;
// Channel numbers in this range have a first byte of 0x40 to 0x7F, which is how onClientDatagram()
// tells channel data from STUN messages.
constexpr quint16 kFirstChannel = 0x4000;
constexpr quint16 kLastChannel = 0x7FFF;

// Read for every datagram, so epoch time rather than `now()`, which is local time.
qint64 nowMs()
{
    return Clock::current().epochMs();
}

qint64 nowSeconds()
{
    return nowMs() / 1000;
}

quint64 addressKey(quint32 address, quint16 port)
{
    return (quint64(address) << 16) | port;
}

quint16 readBigEndian16(const char* data)
{
    // The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise
    // extend its sign over the upper bits. Bytes 0x40 0x01 give 0x4001.
    return static_cast<quint16>((static_cast<quint8>(data[0]) << 8) | static_cast<quint8>(data[1]));
}

QString describeCurrent()
{
    try {
        // Rethrows the exception being handled to learn its type. This works only inside a catch
        // block; with no exception in flight, `throw` ends the program.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

QString hostPort(const QHostAddress& address, quint16 port)
{
    return address.toString() + u':' + QString::number(port);
}

// The "no datagram waiting" of a non-blocking read, which is not a failure.
bool isWouldBlock(const QUdpSocket& socket)
{
    return socket.error() == QAbstractSocket::TemporaryError;
}

} // namespace

// One bound socket and the allocations made through it. A read loop or signal handler may still
// hold a listener after it has left m_listeners, so `closed` and a null `socket` tell them to
// stop.
struct TurnRelayServer::Listener {
    QString address;
    QHostAddress host;
    // The port sync() was asked for, which may differ from boundPort when it is 0 and the system
    // picks one. Later syncs compare this one, so such a listener is not reopened each time.
    quint16 configuredPort = 0;
    quint16 boundPort = 0;
    std::unique_ptr<QUdpSocket> socket;
    bool closed = false;
    // By client address and port: with the listener, the 5-tuple.
    QHash<quint64, std::shared_ptr<Allocation>> allocations;
};

// One client's relay: its own socket, the user it belongs to, and the peers it may talk to. The
// listener's hash owns it; signal handlers hold it weakly, and closeAllocation() ends it.
struct TurnRelayServer::Allocation {
    // Does not own the listener. closeListener() closes the allocations while it still holds the
    // listener itself.
    Listener* listener = nullptr;
    quint64 clientKey = 0;
    Ipv4Endpoint client;
    std::unique_ptr<QUdpSocket> relaySocket;
    quint16 relayPort = 0;
    QString username;
    QString peerId;
    QByteArray transactionId;
    // The encoded answer to the Allocate request, kept with its transaction id so that a client
    // that repeats the request gets the same bytes again.
    QByteArray cachedResponse;
    qint64 expiryMs = 0;
    bool closed = false;
    // Peer IPv4 address to expiry in epoch milliseconds. The port is no part of a permission: one
    // entry covers all ports of that peer.
    QHash<quint32, qint64> permissions;
    // This hash and channelsByPeer describe the same bindings from both sides, so an entry must be
    // added to or removed from both together.
    QHash<quint16, Channel> channelsByNumber;
    // By peer address and port, the channel number.
    QHash<quint64, quint16> channelsByPeer;
};

bool isAllowedTurnPeer(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        return false;
    }
    const quint32 ip = address.toIPv4Address();
    return (ip >> 24) == 10 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8;
}

TurnRelayServer::TurnRelayServer(std::shared_ptr<const TurnCredentialSigner> signer, TurnRelayOptions options)
    : m_signer(std::move(signer))
    , m_options(std::move(options))
    , m_random(QRandomGenerator::securelySeeded())
{
    // The key is new for each server object, so a nonce from an earlier one fails its check and
    // the client is sent a fresh nonce.
    m_nonceKey.resize(32);
    QRandomGenerator::system()->generate(m_nonceKey.begin(), m_nonceKey.end());
    // bindRelaySocket() takes a remainder by this count, so it must not be zero.
    m_options.relayPortCount = std::max(1, m_options.relayPortCount);
}

TurnRelayServer::~TurnRelayServer()
{
    m_stopped = true;
    m_sweepTimer.reset();
    while (!m_listeners.empty()) {
        closeListener(m_listeners.front());
    }
}

QCoro::Task<QList<TurnEndpoint>> TurnRelayServer::sync(QStringList addresses, quint16 port)
{
    // Binding a UDP socket does not wait, so one run ends before another can start.
    co_return applySync(addresses, port);
}

QList<TurnEndpoint> TurnRelayServer::applySync(const QStringList& addresses, quint16 port)
{
    if (m_stopped) {
        return {};
    }
    // A copy, because closeListener() erases from m_listeners while this loop runs.
    const std::vector<std::shared_ptr<Listener>> current = m_listeners;
    for (const std::shared_ptr<Listener>& listener : current) {
        // A changed port closes the listener along with all its allocations; the loop below then
        // opens a new one at the same address.
        if (!addresses.contains(listener->address) || listener->configuredPort != port) {
            closeListener(listener);
        }
    }
    for (auto it = m_listenErrors.begin(); it != m_listenErrors.end();) {
        // Forgetting the error of an address that has left the list means it is logged again if
        // the address returns and still fails.
        it = addresses.contains(it.key()) ? std::next(it) : m_listenErrors.erase(it);
    }
    for (const QString& address : addresses) {
        // This also skips an address that appears twice in the list, since the first one is
        // listening by then.
        const bool listening = std::any_of(m_listeners.begin(), m_listeners.end(),
            [&](const std::shared_ptr<Listener>& listener) { return listener->address == address; });
        if (listening) {
            continue;
        }
        auto socket = std::make_unique<QUdpSocket>(this);
        const QHostAddress host(address);
        if (host.isNull() || !socket->bind(host, port, QAbstractSocket::DontShareAddress)) {
            const QString error = host.isNull() ? u"not an address"_s : socket->errorString();
            // The same failure on repeated syncs is logged once. A different error text, or a
            // success that clears the entry, lets the next failure through. A failed address is
            // tried again at the next sync.
            if (m_listenErrors.value(address) != error) {
                qWarning().noquote() << u"TURN relay could not listen on "_s + address + u':'
                        + QString::number(port) + u": "_s + error;
            }
            m_listenErrors.insert(address, error);
            continue;
        }
        auto listener = std::make_shared<Listener>();
        listener->address = address;
        listener->host = host;
        listener->configuredPort = port;
        listener->boundPort = socket->localPort();
        listener->socket = std::move(socket);
        m_listenErrors.remove(address);
        // The handlers live in connections of the socket, which the listener owns. A strong
        // pointer in them would make the listener keep itself alive.
        const std::weak_ptr<Listener> weak = listener;
        connect(listener->socket.get(), &QUdpSocket::readyRead, this, [this, weak] {
            if (const std::shared_ptr<Listener> strong = weak.lock()) {
                readListener(strong);
            }
        });
        connect(listener->socket.get(), &QUdpSocket::errorOccurred, this, [this, weak] {
            const std::shared_ptr<Listener> strong = weak.lock();
            if (strong && !isWouldBlock(*strong->socket)) {
                warnThrottled(u"listener "_s + strong->address,
                    u"TURN "_s + strong->address + u": "_s + strong->socket->errorString());
            }
        });
        m_listeners.push_back(std::move(listener));
    }
    // The first sync starts the sweep and later ones leave it running, even when no listener could
    // be opened.
    if (!m_sweepTimer) {
        std::function<void()> fired = [this] { sweep(); };
        if (m_options.startTimer) {
            m_sweepTimer = m_options.startTimer(TurnRelayConfig::kSweepInterval, std::move(fired));
        } else {
            auto timer = std::make_unique<QTimer>();
            connect(timer.get(), &QTimer::timeout, this, std::move(fired));
            timer->start(TurnRelayConfig::kSweepInterval);
            m_sweepTimer = std::move(timer);
        }
    }
    return listeningEndpoints();
}

QCoro::Task<> TurnRelayServer::stop()
{
    // Not undone anywhere: a sync after this opens nothing and returns an empty list. The timer
    // goes before the listeners, so no sweep starts on a server being taken down.
    m_stopped = true;
    m_sweepTimer.reset();
    while (!m_listeners.empty()) {
        closeListener(m_listeners.front());
    }
    m_listenErrors.clear();
    co_return;
}

QList<TurnEndpoint> TurnRelayServer::listeningEndpoints() const
{
    QList<TurnEndpoint> endpoints;
    for (const std::shared_ptr<Listener>& listener : m_listeners) {
        endpoints.append({listener->address, listener->boundPort});
    }
    return endpoints;
}

int TurnRelayServer::allocationCount() const
{
    qsizetype count = 0;
    for (const std::shared_ptr<Listener>& listener : m_listeners) {
        // An allocation past its expiry still counts here until a sweep or a lookup closes it.
        count += listener->allocations.size();
    }
    return static_cast<int>(count);
}

// Takes the pointer by value on purpose: callers pass m_listeners.front(), and a reference to that
// element would be left dangling by the erase below.
void TurnRelayServer::closeListener(std::shared_ptr<Listener> listener)
{
    // What was relayed before the close still goes, while the sockets are open.
    flushSends();
    // Set before anything is torn down, so a read loop further up the stack stops after its
    // current datagram.
    listener->closed = true;
    std::erase(m_listeners, listener);
    // A copied list, because closeAllocation() removes each entry from the hash.
    const QList<std::shared_ptr<Allocation>> allocations = listener->allocations.values();
    for (const std::shared_ptr<Allocation>& allocation : allocations) {
        closeAllocation(allocation);
    }
    // release() leaves the member null, which the sending and reading code tests for, and hands
    // deletion to deleteLater() instead of the unique_ptr.
    if (QUdpSocket* socket = listener->socket.release()) {
        socket->disconnect(this);
        socket->close();
        // Its own signal may be running this close; the relay server deletes it at the latest.
        socket->deleteLater();
    }
}

// May be called again for the same allocation: the second time there is neither a hash entry nor a
// socket to act on. By value, since the hash entry erased here may be the caller's source of the
// pointer.
void TurnRelayServer::closeAllocation(std::shared_ptr<Allocation> allocation)
{
    // Datagrams already queued for this relay socket must go out before it closes.
    flushSends();
    allocation->closed = true;
    if (Listener* listener = allocation->listener) {
        const auto found = listener->allocations.constFind(allocation->clientKey);
        // The client's key may by now belong to a newer allocation, which must stay, so the entry
        // is erased only if it is this very one.
        if (found != listener->allocations.cend() && *found == allocation) {
            listener->allocations.erase(found);
        }
    }
    if (QUdpSocket* socket = allocation->relaySocket.release()) {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

void TurnRelayServer::dropExpiredChannels(Allocation& allocation, qint64 now)
{
    for (auto it = allocation.channelsByNumber.begin(); it != allocation.channelsByNumber.end();) {
        // An expiry equal to `now` counts as expired, as it does for permissions and allocations.
        if (it->expiryMs > now) {
            ++it;
            continue;
        }
        // Must come before the erase, which invalidates the iterator that the peer key is read
        // from.
        allocation.channelsByPeer.remove(addressKey(it->peer, it->port));
        it = allocation.channelsByNumber.erase(it);
    }
}

// Closes allocations that have run out or whose peer is no longer active, then trims what the
// others hold. Data passing through an allocation does not ask isPeerActive, so for a client that
// sends no further requests this is where an ended session loses its relay.
void TurnRelayServer::sweep()
{
    const qint64 now = nowMs();
    const std::vector<std::shared_ptr<Listener>> listeners = m_listeners;
    for (const std::shared_ptr<Listener>& listener : listeners) {
        const QList<std::shared_ptr<Allocation>> allocations = listener->allocations.values();
        for (const std::shared_ptr<Allocation>& allocation : allocations) {
            if (allocation->expiryMs <= now
                || (m_options.isPeerActive && !m_options.isPeerActive(allocation->peerId))) {
                closeAllocation(allocation);
                continue;
            }
            // Expired permissions already fail on use, but they count towards kMaxPermissions
            // until they are removed here.
            allocation->permissions.removeIf([now](const auto& entry) { return entry.value() <= now; });
            dropExpiredChannels(*allocation, now);
        }
    }
}

void TurnRelayServer::warnThrottled(const QString& key, const QString& line)
{
    // Monotonic time, so setting the system clock neither silences a warning for long nor lets a
    // flood through.
    const qint64 now = Clock::current().monotonicMs();
    const auto found = m_throttles.find(key);
    if (found != m_throttles.end() && now - found->lastMs < kThrottleMs) {
        // lastMs stays as it is, so held lines do not prolong the silence. Lines at 0, 10, 20 and
        // 60 s print the first, hold two, and print the fourth with " (2 more held back)".
        ++found->held;
        return;
    }
    const int held = found != m_throttles.end() ? found->held : 0;
    m_throttles.insert(key, Throttle{now, 0});
    qWarning().noquote() << (held > 0 ? line + u" ("_s + QString::number(held) + u" more held back)"_s
                                      : line);
}

// --- nonces ---

QString TurnRelayServer::newNonce(const QString& clientAddress) const
{
    // A nonce is 8 hex digits of the issue time followed by 24 of a MAC, so the server can check
    // it without remembering it. For 1,000,000,000 s the digits are "3b9aca00".
    const QString digits = u"%1"_s.arg(nowSeconds(), 8, 16, QLatin1Char('0'));
    return digits + nonceMac(digits, clientAddress);
}

QString TurnRelayServer::nonceMac(const QString& timeDigits, const QString& clientAddress) const
{
    // The MAC covers the client's address but not its port, so a nonce works from another port of
    // the same host and fails from another host.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        (timeDigits + u'|' + clientAddress).toUtf8(), m_nonceKey, QCryptographicHash::Sha256);
    // 12 bytes make 24 hex digits, which with the 8 of the time give the 32 characters
    // isNonceValid() insists on.
    return QString::fromLatin1(mac.left(12).toHex());
}

bool TurnRelayServer::isNonceValid(const QString& nonce, const QString& clientAddress) const
{
    if (nonce.size() != 32) {
        return false;
    }
    const QString digits = nonce.left(8);
    // Lower case only, as newNonce() writes it. The test also keeps out signs, spaces and prefixes
    // that a number parser might accept.
    const bool hex = std::all_of(digits.begin(), digits.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    if (!hex) {
        return false;
    }
    const QString expected = nonceMac(digits, clientAddress);
    const QStringView tag = QStringView(nonce).mid(8);
    if (tag.size() != expected.size()) {
        return false;
    }
    ushort difference = 0;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        // Collects the differences of all characters instead of stopping at the first, so the time
        // taken does not show how much of the tag was right.
        difference |= tag[i].unicode() ^ expected[i].unicode();
    }
    if (difference != 0) {
        return false;
    }
    // The MAC has matched by now, so the digits are the server's own. The age is negative if the
    // clock was set back after the nonce was issued; a small step back is tolerated.
    const qint64 age = nowSeconds() - digits.toLongLong(nullptr, 16);
    return age >= -TurnRelayConfig::kNonceFutureSeconds && age < TurnRelayConfig::kNonceLifetimeSeconds;
}

// --- datagrams ---

void TurnRelayServer::receiveClientDatagram(
    const QString& listenerAddress, const QByteArray& datagram, const QHostAddress& from, quint16 fromPort)
{
    // Handles a datagram as if it had arrived on the listener at this address, without reading a
    // socket. It goes through slot 0 of the shared receive buffer, cut to kMaxDatagram, and the
    // answers are flushed at once. An address with no listener does nothing.
    for (const std::shared_ptr<Listener>& listener : m_listeners) {
        if (listener->address == listenerAddress) {
            const qsizetype size = std::min<qsizetype>(datagram.size(), DatagramReceiver::kMaxDatagram);
            std::copy_n(datagram.constData(), size, m_receiver.data(0));
            onClientDatagram(listener, m_receiver.data(0), size, {from.toIPv4Address(), fromPort});
            flushSends();
            return;
        }
    }
}

void TurnRelayServer::readListener(const std::shared_ptr<Listener>& listener)
{
    // Reads until the socket is drained, because QUdpSocket does not signal readyRead again while
    // datagrams are left waiting. The conditions are tested again after each datagram, since
    // handling one can run code that closes the listener.
    while (!listener->closed && listener->socket) {
        const DatagramReceiver::Result burst = m_receiver.receive(*listener->socket);
        for (int slot = 0; slot < burst.count && !listener->closed; ++slot) {
            onClientDatagram(listener, m_receiver.data(slot), m_receiver.size(slot), m_receiver.from(slot));
        }
        // What the burst queued goes out before the next receive() writes to the shared m_receiver
        // again.
        flushSends();
        if (!burst.error.isEmpty()) {
            warnThrottled(u"receive "_s + listener->address,
                u"TURN receive on "_s + listener->address + u" failed: "_s + burst.error);
        }
        if (burst.drained) {
            return;
        }
    }
}

void TurnRelayServer::onClientDatagram(
    const std::shared_ptr<Listener>& listener, const char* data, qsizetype size, Ipv4Endpoint sender)
{
    // Four bytes are the channel data header, number and length, and both are read without a
    // further size test.
    if (size < 4) {
        return;
    }
    try {
        const auto first = static_cast<quint8>(data[0]);
        // The first byte sorts the traffic: below 0x40 may be STUN, 0x40 to 0x7F is channel data,
        // and anything higher is dropped.
        if (first >= 0x40 && first <= 0x7F) {
            onChannelData(*listener, data, size, sender);
            return;
        }
        if (first >= 0x40) {
            return;
        }
        const QHostAddress from(sender.address);
        const quint16 port = sender.port;
        const std::optional<StunMessage> message = StunMessage::parse(QByteArray(data, size));
        if (!message || message->fingerprint() == false) {
            return;
        }
        // Responses and other indications are ignored without an answer.
        if (message->messageClass() == StunClass::request) {
            handleRequest(listener, *message, from, port);
        } else if (message->messageClass() == StunClass::indication
            && message->method() == StunMethod::send) {
            onSendIndication(*listener, *message, from, port);
        }
    } catch (...) {
        // One datagram that fails must not end the burst, nor may its exception leave a slot
        // called by Qt's event loop.
        qWarning().noquote() << u"TURN datagram from "_s + QHostAddress(sender.address).toString()
                + u" failed: "_s + describeCurrent() + u"\n"_s + stackTrace();
    }
}

void TurnRelayServer::onChannelData(Listener& listener, const char* data, qsizetype size, Ipv4Endpoint from)
{
    const quint16 number = readBigEndian16(data);
    const quint16 length = readBigEndian16(data + 2);
    // Bytes after the stated length are ignored, as a sender may pad: 12 bytes with a length of 6
    // pass and relay 6 bytes. A length beyond the datagram's end drops it.
    if (size < length + 4) {
        return;
    }
    // Channel data carries no credentials. The client's address and port on this listener lead to
    // the allocation that an authenticated request created.
    const std::shared_ptr<Allocation> allocation
        = liveAllocation(listener, addressKey(from.address, from.port));
    if (!allocation) {
        return;
    }
    const qint64 now = nowMs();
    const auto channel = allocation->channelsByNumber.constFind(number);
    // An expired channel can still be in the hash until the next sweep or ChannelBind, so its time
    // is tested on each use.
    if (channel == allocation->channelsByNumber.cend() || channel->expiryMs <= now) {
        return;
    }
    const Ipv4Endpoint peer{channel->peer, channel->port};
    // A live channel is not enough: the permission for its peer expires separately and must be
    // valid too.
    if (mayRelayTo(*allocation, peer, now)) {
        m_sender.add(*allocation->relaySocket, data + 4, length, peer, kToPeer);
    }
}

void TurnRelayServer::onSendIndication(
    Listener& listener, const StunMessage& indication, const QHostAddress& from, quint16 port)
{
    const std::shared_ptr<Allocation> allocation
        = liveAllocation(listener, addressKey(from.toIPv4Address(), port));
    // An indication has no response in STUN, so whatever is wrong with it, it is dropped silently.
    if (!allocation || !indication.unknownRequiredAttributes().isEmpty()) {
        return;
    }
    const std::optional<StunAddress> peer = indication.xorPeerAddress();
    const std::optional<QByteArray> data = indication.attributeValue(stun::kData);
    if (!peer || !data || peer->address.protocol() != QAbstractSocket::IPv4Protocol) {
        return;
    }
    const Ipv4Endpoint to{peer->address.toIPv4Address(), peer->port};
    if (mayRelayTo(*allocation, to, nowMs())) {
        m_sender.add(*allocation->relaySocket, *data, to, kToPeer);
    }
}

void TurnRelayServer::readRelay(const std::shared_ptr<Allocation>& allocation)
{
    // The counterpart of readListener() for the peers' side. Handling a datagram closes the
    // allocation if it has expired, so `closed` is tested before each one.
    while (!allocation->closed && allocation->relaySocket) {
        const DatagramReceiver::Result burst = m_receiver.receive(*allocation->relaySocket);
        for (int slot = 0; slot < burst.count && !allocation->closed; ++slot) {
            try {
                onPeerDatagram(
                    allocation, m_receiver.data(slot), m_receiver.size(slot), m_receiver.from(slot));
            } catch (...) {
                qWarning().noquote() << u"TURN relay datagram failed: "_s + describeCurrent();
            }
        }
        flushSends();
        if (!burst.error.isEmpty()) {
            warnThrottled(u"relay receive "_s + QString::number(allocation->relayPort),
                u"TURN relay receive failed: "_s + burst.error);
        }
        if (burst.drained) {
            return;
        }
    }
}

void TurnRelayServer::onPeerDatagram(
    const std::shared_ptr<Allocation>& allocation, char* payload, qsizetype size, Ipv4Endpoint from)
{
    const qint64 now = nowMs();
    // Closing here frees the relay port and the client's slot without waiting for the sweep.
    if (allocation->expiryMs <= now) {
        closeAllocation(allocation);
        return;
    }
    // Only the peer's address must have a permission; it may send from any port.
    if (!peerAllowed(*allocation, from.address, now)) {
        return;
    }
    Listener& listener = *allocation->listener;
    if (listener.closed || !listener.socket) {
        return;
    }
    // A peer endpoint with a live channel is sent on as channel data, with a 4-byte header. Any
    // other permitted sender goes into a Data indication, which names the peer in full.
    const auto bound = allocation->channelsByPeer.constFind(addressKey(from.address, from.port));
    if (bound != allocation->channelsByPeer.cend()) {
        const auto channel = allocation->channelsByNumber.constFind(*bound);
        if (channel != allocation->channelsByNumber.cend() && channel->expiryMs > now) {
            // The header is written into the room the receiver leaves before the payload, which
            // saves a copy. So `payload` must point into an m_receiver slot, and kHeaderRoom must
            // match the four bytes written. Channel 0x4001 with 300 bytes gives 40 01 01 2C.
            char* header = payload - DatagramReceiver::kHeaderRoom;
            header[0] = static_cast<char>(channel->number >> 8);
            header[1] = static_cast<char>(channel->number & 0xFF);
            header[2] = static_cast<char>((size >> 8) & 0xFF);
            header[3] = static_cast<char>(size & 0xFF);
            m_sender.add(*listener.socket, header, size + DatagramReceiver::kHeaderRoom, allocation->client,
                kToClient);
            return;
        }
    }
    // The limit concerns the Data indication alone; channel data of this size has already been
    // sent above.
    if (size > TurnRelayConfig::kMaxDataIndicationPayload) {
        return;
    }
    // An indication answers no request, so it gets a random transaction id. The address attribute
    // must be encoded with the same id as the message, because the id is an input to decoding it.
    QByteArray transactionId(stun::kTransactionIdSize, Qt::Uninitialized);
    m_random.generate(transactionId.begin(), transactionId.end());
    const StunMessage indication(StunMethod::data, StunClass::indication, transactionId,
        {StunAttribute::xorAddress(
             stun::kXorPeerAddress, QHostAddress(from.address), from.port, transactionId),
            StunAttribute{stun::kData, QByteArray(payload, size)}});
    m_sender.add(*listener.socket, indication.encode(false), allocation->client, kToClient);
}

bool TurnRelayServer::peerAllowed(const Allocation& allocation, quint32 peer, qint64 now) const
{
    // Permissions are only ever given to allowed peers.
    const auto found = allocation.permissions.constFind(peer);
    return found != allocation.permissions.cend() && *found > now;
}

// Besides a valid permission, the peer must not be one of the server's own listeners, at any of
// its addresses. Otherwise a client could have the relay send datagrams to itself.
bool TurnRelayServer::mayRelayTo(const Allocation& allocation, Ipv4Endpoint peer, qint64 now) const
{
    if (!allocation.relaySocket || !peerAllowed(allocation, peer.address, now)) {
        return false;
    }
    return std::none_of(
        m_listeners.begin(), m_listeners.end(), [&](const std::shared_ptr<Listener>& listener) {
            return listener->boundPort == peer.port && listener->host.toIPv4Address() == peer.address;
        });
}

void TurnRelayServer::sendToClient(
    Listener& listener, const QByteArray& bytes, const QHostAddress& to, quint16 port)
{
    if (listener.closed || !listener.socket) {
        return;
    }
    // Only queues the datagram; it leaves with the next flushSends(), which the read loops call
    // after each burst.
    m_sender.add(*listener.socket, bytes, {to.toIPv4Address(), port}, kToClient);
}

void TurnRelayServer::flushSends()
{
    if (m_sender.isEmpty()) {
        return;
    }
    for (const DatagramSender::Failure& failure : m_sender.flush()) {
        const QHostAddress to(failure.to.address);
        if (failure.tag == kToPeer) {
            // The throttle key has the address without the port, so failures to several ports of
            // one host share a single line per minute. The line itself names the port that failed
            // first.
            warnThrottled(u"relay to "_s + to.toString(),
                u"TURN relay to "_s + hostPort(to, failure.to.port) + u" failed: "_s + failure.error);
        } else {
            warnThrottled(u"send to "_s + to.toString(),
                u"TURN send to "_s + hostPort(to, failure.to.port) + u" failed: "_s + failure.error);
        }
    }
}

// --- requests ---

void TurnRelayServer::sendSuccess(Listener& listener, const StunMessage& request,
    QList<StunAttribute> attributes, const std::optional<QByteArray>& key, const QHostAddress& to,
    quint16 port)
{
    // The method and transaction id are taken from the request, which is how the client matches
    // the answer to it. The key is passed once the client is authenticated; Binding answers go
    // without.
    const QByteArray bytes
        = StunMessage(request.method(), StunClass::success, request.transactionId(), std::move(attributes))
              .encode(true, key);
    sendToClient(listener, bytes, to, port);
}

void TurnRelayServer::sendError(Listener& listener, const StunMessage& request, int code,
    QList<StunAttribute> extra, const std::optional<QByteArray>& key, const QHostAddress& to, quint16 port)
{
    extra.prepend(StunAttribute::errorCode(code));
    const QByteArray bytes
        = StunMessage(request.method(), StunClass::error, request.transactionId(), std::move(extra))
              .encode(true, key);
    sendToClient(listener, bytes, to, port);
}

void TurnRelayServer::sendAuthError(
    Listener& listener, const StunMessage& request, int code, const QHostAddress& to, quint16 port)
{
    // Both 401 and 438 carry the realm and a new nonce, which is all the client needs to sign the
    // request and send it again.
    sendError(listener, request, code,
        {StunAttribute::text(stun::kRealm, kTurnRealm.toString()),
            StunAttribute::text(stun::kNonce, newNonce(to.toString()))},
        std::nullopt, to, port);
}

void TurnRelayServer::handleRequest(const std::shared_ptr<Listener>& listener, const StunMessage& request,
    const QHostAddress& from, quint16 port)
{
    // Binding merely tells the client the address and port it was seen from, so it needs no
    // credentials.
    if (request.method() == StunMethod::binding) {
        const QList<quint16> unknown = request.unknownRequiredAttributes();
        if (!unknown.isEmpty()) {
            sendError(*listener, request, 420, {StunAttribute::unknownAttributes(unknown)}, std::nullopt,
                from, port);
            return;
        }
        sendSuccess(*listener, request,
            {StunAttribute::xorAddress(stun::kXorMappedAddress, from, port, request.transactionId())},
            std::nullopt, from, port);
        return;
    }
    const StunMethod method = request.method();
    // Other methods are refused before authentication, so their sender gets a plain 400 and no
    // challenge.
    if (method != StunMethod::allocate && method != StunMethod::refresh
        && method != StunMethod::createPermission && method != StunMethod::channelBind) {
        sendError(*listener, request, 400, {}, std::nullopt, from, port);
        return;
    }
    // When this gives nothing, authenticate() has already queued the error answer.
    const std::optional<Auth> auth = authenticate(*listener, request, from, port);
    if (!auth) {
        return;
    }
    // Tested after authentication, so that the 420 can be signed with the client's key.
    const QList<quint16> unknown = request.unknownRequiredAttributes();
    if (!unknown.isEmpty()) {
        sendError(
            *listener, request, 420, {StunAttribute::unknownAttributes(unknown)}, auth->key, from, port);
        return;
    }
    switch (method) {
    case StunMethod::allocate:
        // Failures of Allocate are logged under their own name here; those of the other handlers
        // go up to onClientDatagram().
        try {
            handleAllocate(listener, request, *auth, from, port);
        } catch (...) {
            qWarning().noquote() << u"TURN allocate failed: "_s + describeCurrent();
        }
        break;
    case StunMethod::refresh:
        handleRefresh(*listener, request, *auth, from, port);
        break;
    case StunMethod::createPermission:
        handleCreatePermission(*listener, request, *auth, from, port);
        break;
    default:
        // Only ChannelBind can get here, since the other methods were turned away above.
        handleChannelBind(*listener, request, *auth, from, port);
        break;
    }
}

std::optional<TurnRelayServer::Auth> TurnRelayServer::authenticate(
    Listener& listener, const StunMessage& request, const QHostAddress& from, quint16 port)
{
    // The usual start of the exchange: the client asks without a signature, learns realm and nonce
    // from the 401, and repeats the request signed.
    if (!request.integrityOffset()) {
        sendAuthError(listener, request, 401, from, port);
        return std::nullopt;
    }
    const std::optional<QString> username = request.attributeText(stun::kUsername);
    const std::optional<QString> realm = request.attributeText(stun::kRealm);
    const std::optional<QString> nonce = request.attributeText(stun::kNonce);
    if (!username || !realm || !nonce) {
        sendError(listener, request, 400, {}, std::nullopt, from, port);
        return std::nullopt;
    }
    // Comes before the user name and signature, so a client whose nonce has merely aged is told
    // 438, which lets it retry with the same credentials, and not 401.
    if (!isNonceValid(*nonce, from.toString())) {
        sendAuthError(listener, request, 438, from, port);
        return std::nullopt;
    }
    const std::optional<TurnUsername> parsed = parseTurnUsername(*username);
    // A live user name of a session that has since ended is refused: its phone was unpaired or
    // its waiter deactivated.
    if (!parsed || !isTurnUsernameLive(*username)
        || (m_options.isPeerActive && !m_options.isPeerActive(parsed->peerId))) {
        sendAuthError(listener, request, 401, from, port);
        return std::nullopt;
    }
    // No password is stored. Signing the user name again gives the one that was issued with it,
    // and from that comes the key the client must have used.
    const QByteArray key = longTermKey(*username, m_signer->sign(*username));
    if (*realm != kTurnRealm || !request.checkIntegrity(key)) {
        sendAuthError(listener, request, 401, from, port);
        return std::nullopt;
    }
    return Auth{*username, key};
}

std::shared_ptr<TurnRelayServer::Allocation> TurnRelayServer::liveAllocation(
    Listener& listener, quint64 clientKey)
{
    const auto found = listener.allocations.constFind(clientKey);
    if (found == listener.allocations.cend()) {
        return nullptr;
    }
    // A copy of the pointer, because closeAllocation() erases the hash entry that `found` refers
    // to.
    std::shared_ptr<Allocation> allocation = *found;
    // An expired allocation is closed on lookup, so the same client address and port can allocate
    // anew without waiting for the sweep.
    if (allocation->expiryMs <= nowMs()) {
        closeAllocation(allocation);
        return nullptr;
    }
    return allocation;
}

std::shared_ptr<TurnRelayServer::Allocation> TurnRelayServer::allocationForRequest(
    Listener& listener, const StunMessage& request, const Auth& auth, const QHostAddress& from, quint16 port)
{
    std::shared_ptr<Allocation> allocation = liveAllocation(listener, addressKey(from.toIPv4Address(), port));
    if (!allocation) {
        // 437 says there is no allocation for this client, 441 below that it belongs to another
        // user name.
        sendError(listener, request, 437, {}, auth.key, from, port);
        return nullptr;
    }
    // The whole user name is compared, expiry included. Credentials issued later for the same peer
    // id carry another expiry, so they cannot be used on this allocation.
    if (allocation->username != auth.username) {
        sendError(listener, request, 441, {}, auth.key, from, port);
        return nullptr;
    }
    return allocation;
}

qint64 TurnRelayServer::grantedLifetime(const StunMessage& request, bool allocating) const
{
    const std::optional<QByteArray> value = request.attributeValue(stun::kLifetime);
    // A missing or malformed lifetime is not an error; the default applies.
    if (!value || value->size() != 4) {
        return TurnRelayConfig::kDefaultLifetimeSeconds;
    }
    qint64 requested = 0;
    for (const char byte : *value) {
        // Big-endian, so the bytes 00 00 0E 10 are 3,600 seconds.
        requested = (requested << 8) | static_cast<quint8>(byte);
    }
    // Zero in a Refresh asks to end the allocation, and handleRefresh() relies on getting 0 back
    // for it. In an Allocate it has no such meaning and gives the default.
    if (requested == 0) {
        return allocating ? TurnRelayConfig::kDefaultLifetimeSeconds : 0;
    }
    // The default is also the lower bound: a request for 1 second is granted
    // kDefaultLifetimeSeconds.
    return std::max(
        std::min(requested, TurnRelayConfig::kMaxLifetimeSeconds), TurnRelayConfig::kDefaultLifetimeSeconds);
}

std::unique_ptr<QUdpSocket> TurnRelayServer::bindRelaySocket(const QHostAddress& address, quint16* boundPort)
{
    const int count = m_options.relayPortCount;
    for (int j = 0; j < count; ++j) {
        // The search starts after the port bound last and goes round once. With first port 50000,
        // count 4 and next offset 2 it tries 50002, 50003, 50000, 50001. A port just given up is
        // thus not the first to be taken again. If none can be bound the result is null.
        const int offset = (m_nextRelayOffset + j) % count;
        const auto port = static_cast<quint16>(m_options.relayPortFirst + offset);
        auto socket = std::make_unique<QUdpSocket>(this);
        if (socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
            m_nextRelayOffset = (offset + 1) % count;
            *boundPort = port;
            return socket;
        }
    }
    return nullptr;
}

void TurnRelayServer::handleAllocate(const std::shared_ptr<Listener>& listener, const StunMessage& request,
    const Auth& auth, const QHostAddress& from, quint16 port)
{
    const quint64 clientKey = addressKey(from.toIPv4Address(), port);
    if (const std::shared_ptr<Allocation> existing = liveAllocation(*listener, clientKey)) {
        // The same transaction id means the client repeated its request, perhaps because the
        // answer was lost, so it gets the first answer again. A new id is a second allocation on
        // the same address and port, which is refused.
        if (existing->transactionId == request.transactionId()) {
            sendToClient(*listener, existing->cachedResponse, from, port);
        } else {
            sendError(*listener, request, 437, {}, auth.key, from, port);
        }
        return;
    }
    const std::optional<QByteArray> transport = request.attributeValue(stun::kRequestedTransport);
    if (!transport || transport->size() != 4) {
        sendError(*listener, request, 400, {}, auth.key, from, port);
        return;
    }
    // The first of the four bytes is the IP protocol number; the other three are not looked at.
    if (static_cast<quint8>(transport->at(0)) != kUdpProtocol) {
        sendError(*listener, request, 442, {}, auth.key, from, port);
        return;
    }
    // The attribute is optional. Without it the allocation is IPv4, the one family served here.
    if (const std::optional<QByteArray> family = request.attributeValue(stun::kRequestedAddressFamily)) {
        if (family->size() != 4) {
            sendError(*listener, request, 400, {}, auth.key, from, port);
            return;
        }
        if (static_cast<quint8>(family->at(0)) != kIpv4Family) {
            sendError(*listener, request, 440, {}, auth.key, from, port);
            return;
        }
    }
    // The limit is for all listeners together, and is tested before a relay port is bound.
    if (allocationCount() >= TurnRelayConfig::kMaxAllocations) {
        sendError(*listener, request, 486, {}, auth.key, from, port);
        return;
    }
    quint16 relayPort = 0;
    // The relay socket is bound to the listener's own address, so peers see the client's traffic
    // coming from there.
    std::unique_ptr<QUdpSocket> socket = bindRelaySocket(listener->host, &relayPort);
    if (!socket) {
        sendError(*listener, request, 508, {}, auth.key, from, port);
        return;
    }
    const qint64 lifetime = grantedLifetime(request, true);
    const QByteArray& id = request.transactionId();
    auto allocation = std::make_shared<Allocation>();
    allocation->listener = listener.get();
    allocation->clientKey = clientKey;
    allocation->client = {from.toIPv4Address(), port};
    allocation->relayPort = relayPort;
    allocation->username = auth.username;
    allocation->peerId = parseTurnUsername(auth.username).value_or(TurnUsername{}).peerId;
    allocation->transactionId = id;
    // Encoded once, with the lifetime granted now. A repeated answer shows that same lifetime,
    // although the expiry keeps counting from the first request.
    allocation->cachedResponse = StunMessage(StunMethod::allocate, StunClass::success, id,
        {StunAttribute::xorAddress(stun::kXorRelayedAddress, listener->host, relayPort, id),
            StunAttribute::lifetime(static_cast<quint32>(lifetime)),
            StunAttribute::xorAddress(stun::kXorMappedAddress, from, port, id)})
                                     .encode(true, auth.key);
    allocation->expiryMs = nowMs() + lifetime * 1000;
    allocation->relaySocket = std::move(socket);
    const std::weak_ptr<Allocation> weak = allocation;
    connect(allocation->relaySocket.get(), &QUdpSocket::readyRead, this, [this, weak] {
        if (const std::shared_ptr<Allocation> strong = weak.lock()) {
            readRelay(strong);
        }
    });
    connect(allocation->relaySocket.get(), &QUdpSocket::errorOccurred, this, [this, weak] {
        const std::shared_ptr<Allocation> strong = weak.lock();
        if (strong && strong->relaySocket && !isWouldBlock(*strong->relaySocket)) {
            const QString where = strong->listener->address + u':' + QString::number(strong->relayPort);
            warnThrottled(
                u"relay "_s + where, u"TURN relay "_s + where + u": "_s + strong->relaySocket->errorString());
        }
    });
    // The allocation becomes visible last, when it is complete. On the earlier returns nothing has
    // been registered.
    listener->allocations.insert(clientKey, allocation);
    sendToClient(*listener, allocation->cachedResponse, from, port);
}

void TurnRelayServer::handleRefresh(
    Listener& listener, const StunMessage& request, const Auth& auth, const QHostAddress& from, quint16 port)
{
    const std::shared_ptr<Allocation> allocation = allocationForRequest(listener, request, auth, from, port);
    if (!allocation) {
        return;
    }
    const qint64 lifetime = grantedLifetime(request, false);
    if (lifetime == 0) {
        // Ends the relay at once. The success below still reaches the client, as it goes through
        // the listener's socket and not the closed one.
        closeAllocation(allocation);
    } else {
        // Moves only the allocation's expiry; its permissions and channels keep their own and must
        // be renewed separately.
        allocation->expiryMs = nowMs() + lifetime * 1000;
    }
    sendSuccess(
        listener, request, {StunAttribute::lifetime(static_cast<quint32>(lifetime))}, auth.key, from, port);
}

void TurnRelayServer::handleCreatePermission(
    Listener& listener, const StunMessage& request, const Auth& auth, const QHostAddress& from, quint16 port)
{
    const std::shared_ptr<Allocation> allocation = allocationForRequest(listener, request, auth, from, port);
    if (!allocation) {
        return;
    }
    // One request may name several peers and is granted whole or not at all: the checks below
    // finish before the first permission is written.
    const QList<StunAttribute> attributes = request.peerAddressAttributes();
    QList<QHostAddress> peers;
    for (const StunAttribute& attribute : attributes) {
        const std::optional<StunAddress> peer = decodeXorAddress(attribute.value, request.transactionId());
        if (!peer) {
            sendError(listener, request, 400, {}, auth.key, from, port);
            return;
        }
        peers.append(peer->address);
    }
    if (peers.isEmpty()) {
        sendError(listener, request, 400, {}, auth.key, from, port);
        return;
    }
    // peerAllowed() depends on this test, because it looks for a permission and does not check the
    // address range again.
    if (!std::all_of(peers.begin(), peers.end(), isAllowedTurnPeer)) {
        sendError(listener, request, 403, {}, auth.key, from, port);
        return;
    }
    // Counts the addresses that would really be added, each once. With A and B held, a request for
    // A, C and C adds one, for a total of 3.
    QList<quint32> fresh;
    for (const QHostAddress& peer : peers) {
        const quint32 ip = peer.toIPv4Address();
        if (!allocation->permissions.contains(ip) && !fresh.contains(ip)) {
            fresh.append(ip);
        }
    }
    if (allocation->permissions.size() + fresh.size() > TurnRelayConfig::kMaxPermissions) {
        sendError(listener, request, 508, {}, auth.key, from, port);
        return;
    }
    // Peers that already had a permission get the new expiry too, which is how a client renews it.
    const qint64 expiry = nowMs() + TurnRelayConfig::kPermissionLifetimeSeconds * 1000;
    for (const QHostAddress& peer : peers) {
        allocation->permissions.insert(peer.toIPv4Address(), expiry);
    }
    sendSuccess(listener, request, {}, auth.key, from, port);
}

void TurnRelayServer::handleChannelBind(
    Listener& listener, const StunMessage& request, const Auth& auth, const QHostAddress& from, quint16 port)
{
    const std::shared_ptr<Allocation> allocation = allocationForRequest(listener, request, auth, from, port);
    if (!allocation) {
        return;
    }
    const std::optional<QByteArray> numberValue = request.attributeValue(stun::kChannelNumber);
    const std::optional<StunAddress> peer = request.xorPeerAddress();
    if (!numberValue || numberValue->size() != 4 || !peer) {
        sendError(listener, request, 400, {}, auth.key, from, port);
        return;
    }
    // The number is in the first two of the four bytes; the rest is ignored.
    const quint16 number = readBigEndian16(numberValue->constData());
    if (number < kFirstChannel || number > kLastChannel) {
        sendError(listener, request, 400, {}, auth.key, from, port);
        return;
    }
    // Needed here as well, since binding a channel also grants the peer a permission.
    if (!isAllowedTurnPeer(peer->address)) {
        sendError(listener, request, 403, {}, auth.key, from, port);
        return;
    }
    const qint64 now = nowMs();
    // Done before the lookups, so that an expired binding neither blocks its number or peer nor
    // counts towards the limit, and so that the iterators below stay valid.
    dropExpiredChannels(*allocation, now);
    const quint32 ip = peer->address.toIPv4Address();
    const quint64 peerKey = addressKey(ip, peer->port);
    const auto byNumber = allocation->channelsByNumber.constFind(number);
    const auto byPeer = allocation->channelsByPeer.constFind(peerKey);
    const bool numberElsewhere = byNumber != allocation->channelsByNumber.cend()
        && addressKey(byNumber->peer, byNumber->port) != peerKey;
    const bool peerElsewhere = byPeer != allocation->channelsByPeer.cend() && *byPeer != number;
    if (numberElsewhere || peerElsewhere) {
        sendError(listener, request, 400, {}, auth.key, from, port);
        return;
    }
    const bool isNew = byNumber == allocation->channelsByNumber.cend();
    // A renewal adds no entry, so it passes even when the limit is reached.
    if (isNew && allocation->channelsByNumber.size() >= TurnRelayConfig::kMaxChannels) {
        sendError(listener, request, 508, {}, auth.key, from, port);
        return;
    }
    // Tested before anything is inserted, so a refused request leaves no channel without its
    // permission.
    if (!allocation->permissions.contains(ip)
        && allocation->permissions.size() >= TurnRelayConfig::kMaxPermissions) {
        sendError(listener, request, 508, {}, auth.key, from, port);
        return;
    }
    // Writes both channel hashes and the permission from one `now`. The two lifetimes are separate
    // constants, so either may run out first, and a repeated bind renews both.
    allocation->channelsByNumber.insert(
        number, Channel{number, ip, peer->port, now + TurnRelayConfig::kChannelLifetimeSeconds * 1000});
    allocation->channelsByPeer.insert(peerKey, number);
    allocation->permissions.insert(ip, now + TurnRelayConfig::kPermissionLifetimeSeconds * 1000);
    sendSuccess(listener, request, {}, auth.key, from, port);
}

} // namespace zavod

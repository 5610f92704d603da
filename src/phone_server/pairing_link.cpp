/*
 * Turns the phone server's current values into what a pairing card shows. The values are first
 * copied from the service into a plain source struct; the payload is then filled from that copy,
 * the addresses are narrowed to those a link may carry, and the first problem found decides
 * whether a link is built at all. Working from the copy lets the rules run without a service.
 */
#include "phone_server/pairing_link.h"

#include "phone_server/lan_address_rules.h"
#include "phone_server/lan_server_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The first `count` code points of the text; a surrogate pair counts as one.
QString firstCodePoints(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    qsizetype taken = 0;
    while (end < text.size() && taken < count) {
        // A surrogate pair advances two UTF-16 units but takes one of the count, so the cut never
        // splits a character; a lone surrogate advances one. In "a😀b" with a count of 2, `end`
        // goes 0, 1, 3 and the result is "a😀".
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
            ? 2
            : 1;
        ++taken;
    }
    return text.left(end);
}

qsizetype codePointCount(const QString& text)
{
    return static_cast<qsizetype>(text.toUcs4().size());
}

PairingQrSource::State sourceState(LanServerState state)
{
    switch (state) {
    case LanServerState::stopped:
        return PairingQrSource::State::stopped;
    case LanServerState::starting:
        return PairingQrSource::State::starting;
    case LanServerState::running:
        return PairingQrSource::State::running;
    case LanServerState::error:
        return PairingQrSource::State::error;
    }
    // Reached only by a value outside the enumerators, which is then treated as stopped.
    return PairingQrSource::State::stopped;
}

std::optional<LanQrProblem> problemOf(const PairingQrSource& source, LanQrTarget target, bool noAddresses)
{
    if (!source.enabled) {
        return LanQrProblem::off;
    }
    switch (source.state) {
    case PairingQrSource::State::stopped:
        return LanQrProblem::notRunning;
    case PairingQrSource::State::starting:
        return LanQrProblem::starting;
    case PairingQrSource::State::error:
        return LanQrProblem::failed;
    case PairingQrSource::State::running:
        break;
    }
    // A running server without an id cannot be named in a link, so it counts as not running. The
    // blank pairing code matters to the caller card only; the waiter card still gets its link.
    if (source.serverId.trimmed().isEmpty()
        || (target == LanQrTarget::caller && source.pairingCode.trimmed().isEmpty())) {
        return LanQrProblem::notRunning;
    }
    if (noAddresses) {
        return LanQrProblem::noAddress;
    }
    return std::nullopt;
}

} // namespace

QString encodeQueryComponent(const QString& text)
{
    // The space is kept by the percent-encoding and then written as "+".
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    // A "+" in the text has already become "%2B" here, so the plus signs written now stand for
    // spaces alone: "a b+c" becomes "a+b%2Bc".
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QStringList preferredQrAddresses(const QStringList& rankedAddresses)
{
    QStringList privateOnes;
    for (const QString& address : rankedAddresses) {
        if (isPrivateIpv4(address)) {
            privateOnes.append(address);
        }
    }
    // Filtering keeps the ranking, so the cut drops the lowest ranked. Of eight addresses with two
    // private ones, those two are returned; with no private one, the first six are. An empty list
    // stays empty.
    const QStringList& chosen = privateOnes.isEmpty() ? rankedAddresses : privateOnes;
    return chosen.mid(0, kMaxQrAddresses);
}

QString pairingLink(const QString& path, const QStringList& addresses, const QString& serverName, int port,
    const QString& serverId, const std::optional<QString>& wifiName,
    const std::optional<QString>& pairingCode)
{
    QString name = serverName.trimmed();
    // The limit counts code points, not UTF-16 units, so 40 emoji still fit. The second trim is
    // needed because the cut can fall right after a space: if the 40th code point is one, 39
    // remain.
    if (codePointCount(name) > kMaxQrServerName) {
        name = firstCodePoints(name, kMaxQrServerName).trimmed();
    }
    QStringList ips;
    ips.reserve(addresses.size());
    for (const QString& address : addresses) {
        // Each address is encoded before joining, so a comma inside one would become "%2C" and
        // could not be taken for the separator.
        ips.append(encodeQueryComponent(address.trimmed()));
    }
    QStringList parameters{u"v=1"_s, u"id="_s + encodeQueryComponent(serverId.trimmed()),
        u"name="_s + encodeQueryComponent(name), u"port="_s + QString::number(port),
        u"ip="_s + ips.join(u',')};
    const QString ssid = wifiName.value_or(QString()).trimmed();
    if (!ssid.isEmpty()) {
        parameters.append(u"ssid="_s + encodeQueryComponent(ssid));
    }
    // Presence alone decides here, unlike the Wi-Fi name: a blank but given code still writes
    // "code=".
    if (pairingCode) {
        parameters.append(u"code="_s + encodeQueryComponent(pairingCode->trimmed()));
    }
    return u"zozidozo://"_s + path + u'?' + parameters.join(u'&');
}

PairingQrPayload buildPairingQrPayload(const PairingQrSource& source, LanQrTarget target)
{
    const bool caller = target == LanQrTarget::caller;
    PairingQrPayload payload;
    payload.target = target;
    payload.error = source.startError;
    payload.serverName = source.serverName;
    payload.wifiName = source.wifiName;
    payload.port = source.port;
    payload.addresses = preferredQrAddresses(source.lanAddresses);
    // Left unset for the waiter card, which also keeps the code out of the link made below.
    if (caller) {
        payload.pairingCode = source.pairingCode;
    }
    // Judged on the narrowed addresses, so they must be filled in first. Afterwards the payload
    // holds either a problem or a link, never both.
    payload.problem = problemOf(source, target, payload.addresses.isEmpty());
    if (!payload.problem) {
        payload.link = pairingLink(caller ? u"pair"_s : u"connect"_s, payload.addresses, source.serverName,
            source.port, source.serverId, source.wifiName, payload.pairingCode);
    }
    return payload;
}

PairingQrSource pairingQrSource(const LanServerService& service)
{
    PairingQrSource source;
    source.enabled = service.enabled.value();
    source.state = sourceState(service.serverState.value());
    source.startError = service.lastStartError.value();
    source.serverId = service.serverId.value();
    source.serverName = service.serverName.value();
    source.wifiName = service.wifiName.value();
    source.port = service.port.value();
    source.lanAddresses = service.lanAddresses.value();
    source.pairingCode = service.currentPairingCode.value();
    return source;
}

PairingQrPayload buildPairingQrPayload(const LanServerService& service, LanQrTarget target)
{
    return buildPairingQrPayload(pairingQrSource(service), target);
}

} // namespace zavod

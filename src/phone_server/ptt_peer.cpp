#include "phone_server/ptt_peer.h"

#include "cafe/lan_session.h"
#include "cafe/waiter.h"

namespace zavod {

bool canTalk(const LanSession& a, const LanSession& b)
{
    return a.id != b.id && (a.isCaller() != b.isCaller());
}

QString pttPeerName(
    const LanSession& session, const std::optional<Waiter>& waiter, const QString& remoteAddress)
{
    if (waiter && !waiter->fullName.isEmpty()) {
        return waiter->fullName;
    }
    if (session.deviceName && !session.deviceName->isEmpty()) {
        return *session.deviceName;
    }
    return remoteAddress;
}

nlohmann::ordered_json pttPeerInfo(
    const LanSession& session, const std::optional<Waiter>& waiter, const QString& remoteAddress)
{
    return nlohmann::ordered_json{{"peerId", session.id.toStdString()}, {"kind", session.kind.toStdString()},
        {"name", pttPeerName(session, waiter, remoteAddress).toStdString()}};
}

} // namespace zavod

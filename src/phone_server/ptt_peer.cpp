/*
 * Compares ids and caller flags to decide whether two sessions may talk.
 */
#include "phone_server/ptt_peer.h"

#include "cafe/lan_session.h"

namespace zavod {

bool canTalk(const LanSession& a, const LanSession& b)
{
    return a.id != b.id && a.isCaller() != b.isCaller();
}

} // namespace zavod

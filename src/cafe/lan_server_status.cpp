/*
 * Null-tolerant access to the registered phone server status, and two pure helpers over the lists
 * it publishes.
 */
#include "cafe/lan_server_status.h"

#include "core/service_registry.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

LanServerStatus* lanServerStatusOrNull()
{
    return services().find<LanServerStatus>();
}

void refreshLanConnectionInfo()
{
    if (LanServerStatus* status = lanServerStatusOrNull()) {
        status->refreshNetworkInfo();
    }
}

int phonesOfWaiter(const QList<ConnectedPhone>& phones, const QString& waiterId)
{
    // A phone without a waiter id holds an empty optional, which equals no string, so it is left
    // out even when `waiterId` is empty.
    return static_cast<int>(std::count_if(phones.begin(), phones.end(),
        [&waiterId](const ConnectedPhone& phone) { return phone.waiterId == waiterId; }));
}

QStringList serverAddressTexts(const QStringList& addresses, int port)
{
    QStringList texts;
    texts.reserve(addresses.size());
    for (const QString& address : addresses) {
        texts.append(address + u':' + QString::number(port));
    }
    return texts;
}

} // namespace zavod

/*
 * Builds one command line of firewall rules for the phone server and starts it with administrator
 * rights. Joining the four netsh commands means a single elevated process runs them all.
 */
#include "settings/lan_firewall.h"

#include <QDebug>
#include <QStringList>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

QString lanFirewallCommand(int serverPort, int turnPort)
{
    const QString rule
        = u"netsh advfirewall firewall add rule name=\"ZAVOD POS Cafe LAN\" dir=in action=allow"_s;
    // Deleting by name first keeps repeated runs from piling up duplicate rules. A single & runs
    // the next command even if this one fails, as it does when no such rule exists yet.
    return QStringList{u"netsh advfirewall firewall delete rule name=\"ZAVOD POS Cafe LAN\""_s,
        rule + u" protocol=TCP localport="_s + QString::number(serverPort) + u" profile=any"_s,
        rule + u" protocol=UDP localport="_s + QString::number(kLanDiscoveryPort) + u" profile=any"_s,
        rule + u" protocol=UDP localport="_s + QString::number(turnPort) + u','
            + QString::number(kRelayPortFirst) + u'-' + QString::number(kRelayPortLast) + u" profile=any"_s}
        .join(u" & "_s);
}

bool allowLanThroughFirewall(ElevatedShell& shell, int serverPort, int turnPort)
{
    const ShellRequest request{
        u"runas"_s, u"cmd.exe"_s, u"/c "_s + lanFirewallCommand(serverPort, turnPort), /*showCommand=*/0};
    try {
        // This tells only that the shell started cmd.exe; the results of the netsh commands are
        // not read.
        return shell.execute(request) > ElevatedShell::kLastFailureCode;
    } catch (const std::exception& error) {
        qWarning().noquote() << u"allowLanThroughFirewall: "_s + QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << u"allowLanThroughFirewall: unknown error"_s;
    }
    return false;
}

} // namespace zavod

#pragma once

#include "platform/elevated_shell.h"

#include <QString>

namespace zavod {

// The UDP port the phones' discovery probes arrive on.
constexpr int kLanDiscoveryPort = 8788;
// The relay's ports for the voice itself, first and last.
constexpr int kRelayPortFirst = 49152;
constexpr int kRelayPortLast = 49251;

// The firewall rules of the phone server as one command line: the old rules of the name deleted,
// then TCP `serverPort`, UDP discovery and UDP `turnPort` with the relay range allowed in. Built
// from numbers only, so nothing typed anywhere reaches a command that runs with administrator
// rights.
QString lanFirewallCommand(int serverPort, int turnPort);

// Asks the shell to run the rules through cmd.exe with administrator rights, the window hidden.
// True when the shell started it; false when it refused, the user declined, or the call failed
// (logged as "allowLanThroughFirewall: " and the error).
bool allowLanThroughFirewall(ElevatedShell& shell, int serverPort, int turnPort);

} // namespace zavod

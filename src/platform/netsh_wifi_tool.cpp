#include "platform/netsh_wifi_tool.h"

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<QString> runNetshWlan(const WifiToolLimits& limits)
{
    return runWifiCommand(u"cmd.exe"_s, {u"/c"_s, u"chcp 65001 >nul & netsh wlan show interfaces"_s}, limits);
}

} // namespace zavod

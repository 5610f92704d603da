#pragma once

#include "platform/wifi_tool.h"

namespace zavod {

// "netsh wlan show interfaces" through cmd.exe with the console switched to UTF-8 first.
std::optional<QString> runNetshWlan(const WifiToolLimits& limits = {});

// The Wi-Fi tool on Windows.
class NetshWifiTool final : public WifiTool {
public:
    explicit NetshWifiTool(WifiToolLimits limits = {})
        : m_limits(limits)
    {
    }

    std::optional<QString> run() override { return runNetshWlan(m_limits); }

private:
    WifiToolLimits m_limits;
};

} // namespace zavod

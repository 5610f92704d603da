#pragma once

#include "platform/wifi_tool.h"

namespace zavod {

// NetworkManager's terse list of visible networks ("ACTIVE:SSID" lines, ":" and "\" in a name
// escaped with "\") as one "SSID : name" line per network in use.
QString nmcliActiveSsidLines(const QString& terseOutput);

// The Wi-Fi tool on Linux: nmcli when it is installed, nothing otherwise.
class NmcliWifiTool final : public WifiTool {
public:
    // `program` empty: "nmcli" from the search path.
    explicit NmcliWifiTool(WifiToolLimits limits = {}, QString program = {});

    std::optional<QString> run() override;

private:
    WifiToolLimits m_limits;
    QString m_program;
};

} // namespace zavod

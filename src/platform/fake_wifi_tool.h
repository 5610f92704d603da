#pragma once

#include "platform/wifi_tool.h"

#include <condition_variable>
#include <mutex>

namespace zavod {

// A Wi-Fi tool in memory for tests: a set output or failure, a count of runs, and a gate that
// holds runs until the test opens it. Thread-safe.
class FakeWifiTool final : public WifiTool {
public:
    void setOutput(std::optional<QString> output);
    // Every run throws this text from now on.
    void setFailure(QString error);
    // Runs wait until `openGate` while the gate is closed.
    void closeGate();
    void openGate();
    int runs() const;

    std::optional<QString> run() override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_gateOpened;
    std::optional<QString> m_output;
    std::optional<QString> m_failure;
    bool m_gateClosed = false;
    int m_runs = 0;
};

} // namespace zavod

#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace zavod {

// How long a Wi-Fi tool may take: to exit, then to close its output.
struct WifiToolLimits {
    std::chrono::milliseconds exitWait{8000};
    std::chrono::milliseconds outputWait{2000};
};

// The system's tool that describes the wireless interfaces. Its output reads as lines of
// "key : value" with the network's name under the key "SSID"; parsing lives with the caller.
// Calls block for up to the limits, so callers run them on a worker thread.
class WifiTool {
public:
    virtual ~WifiTool() = default;

    // The tool's output, or nothing when the system has no such tool or it did not finish in
    // time (it is killed then). Throws when the tool cannot be run or fails.
    virtual std::optional<QString> run() = 0;
};

// Runs `program` with `arguments` (no shell of ours), collects its standard output and drains its
// standard error. Nothing when a wait of `limits` runs out; the process is killed then. The
// output is decoded as UTF-8 with malformed sequences replaced. Throws when it cannot start.
std::optional<QString> runWifiCommand(
    const QString& program, const QStringList& arguments, const WifiToolLimits& limits);

// The tool of the system the program runs on.
std::shared_ptr<WifiTool> systemWifiTool();

} // namespace zavod

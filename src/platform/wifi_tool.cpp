#include "platform/wifi_tool.h"

#include "platform/netsh_wifi_tool.h"
#include "platform/nmcli_wifi_tool.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <stdexcept>

namespace zavod {

std::optional<QString> runWifiCommand(
    const QString& program, const QStringList& arguments, const WifiToolLimits& limits)
{
    QProcess process;
    // Standard error is drained with the output and thrown away, so the tool never blocks on it.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(static_cast<int>(limits.exitWait.count()))) {
        const QString error = process.errorString();
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(error.toStdString());
    }
    QByteArray output;
    // Reading while waiting keeps a full pipe from holding the tool up.
    QElapsedTimer sinceStart;
    sinceStart.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = limits.exitWait.count() - sinceStart.elapsed();
        if (left <= 0) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        process.waitForFinished(static_cast<int>(std::min<qint64>(left, 100)));
        output += process.readAllStandardOutput();
    }
    QElapsedTimer sinceExit;
    sinceExit.start();
    while (process.bytesAvailable() > 0 || process.waitForReadyRead(0)) {
        output += process.readAllStandardOutput();
        if (sinceExit.elapsed() > limits.outputWait.count()) {
            return std::nullopt;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        throw std::runtime_error("the Wi-Fi tool crashed");
    }
    return QString::fromUtf8(output);
}

std::shared_ptr<WifiTool> systemWifiTool()
{
#ifdef Q_OS_WIN
    return std::make_shared<NetshWifiTool>();
#else
    return std::make_shared<NmcliWifiTool>();
#endif
}

} // namespace zavod

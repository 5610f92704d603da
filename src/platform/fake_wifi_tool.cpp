#include "platform/fake_wifi_tool.h"

#include <stdexcept>
#include <utility>

namespace zavod {

void FakeWifiTool::setOutput(std::optional<QString> output)
{
    const std::lock_guard lock(m_mutex);
    m_output = std::move(output);
}

void FakeWifiTool::setFailure(QString error)
{
    const std::lock_guard lock(m_mutex);
    m_failure = std::move(error);
}

void FakeWifiTool::closeGate()
{
    const std::lock_guard lock(m_mutex);
    m_gateClosed = true;
}

void FakeWifiTool::openGate()
{
    {
        const std::lock_guard lock(m_mutex);
        m_gateClosed = false;
    }
    m_gateOpened.notify_all();
}

int FakeWifiTool::runs() const
{
    const std::lock_guard lock(m_mutex);
    return m_runs;
}

std::optional<QString> FakeWifiTool::run()
{
    std::unique_lock lock(m_mutex);
    ++m_runs;
    m_gateOpened.wait(lock, [this] { return !m_gateClosed; });
    if (m_failure) {
        throw std::runtime_error(m_failure->toStdString());
    }
    return m_output;
}

} // namespace zavod

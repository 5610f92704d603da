/*
 * Records each request before answering, so one that throws still shows up in requests.
 */
#include "platform/fake_elevated_shell.h"

#include <stdexcept>

namespace zavod {

qint64 FakeElevatedShell::execute(const ShellRequest& request)
{
    m_requests.append(request);
    if (m_failure) {
        throw std::runtime_error(m_failure->toStdString());
    }
    return m_result;
}

} // namespace zavod

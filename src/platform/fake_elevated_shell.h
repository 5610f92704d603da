#pragma once

#include "platform/elevated_shell.h"

#include <QList>

#include <optional>
#include <utility>

namespace zavod {

// A shell in memory for tests: a set result or failure and a record of every request.
class FakeElevatedShell final : public ElevatedShell {
public:
    // Every request gives this result from now on (33, started, until set).
    void setResult(qint64 result) { m_result = result; }
    // Every request throws this text from now on.
    void setFailure(QString error) { m_failure = std::move(error); }

    const QList<ShellRequest>& requests() const { return m_requests; }

    qint64 execute(const ShellRequest& request) override;

private:
    qint64 m_result = kLastFailureCode + 1;
    std::optional<QString> m_failure;
    QList<ShellRequest> m_requests;
};

} // namespace zavod

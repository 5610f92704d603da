#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The sign-in for which the expiry alert was last raised. Registered at start-up for the whole
// run of the program, so that a sign-in sees the alert at most once however often the dashboard
// opens, while a new sign-in (a new key) sees it again. UI thread only.
class ExpiryAlertMemory {
public:
    std::optional<QString> lastAlertedKey() const { return m_lastAlertedKey; }
    // True, remembering `key`, when it differs from the key last alerted; false otherwise.
    bool claim(const QString& key);

private:
    std::optional<QString> m_lastAlertedKey;
};

} // namespace zavod

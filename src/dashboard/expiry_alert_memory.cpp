/*
 * Remembers only the last key claimed, so a key is refused until a different one has been claimed.
 */
#include "dashboard/expiry_alert_memory.h"

namespace zavod {

bool ExpiryAlertMemory::claim(const QString& key)
{
    if (m_lastAlertedKey == key) {
        return false;
    }
    m_lastAlertedKey = key;
    return true;
}

} // namespace zavod

/*
 * Backs the phone server's timers with a precise QTimer whose timeout is passed on as `fired`,
 * single-shot unless repeating.
 */
#include "phone_server/lan_timer.h"

namespace zavod {

SystemLanTimer::SystemLanTimer(bool repeating)
{
    m_timer.setSingleShot(!repeating);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LanTimer::fired);
}

std::unique_ptr<LanTimer> makeSystemLanTimer(bool repeating)
{
    return std::make_unique<SystemLanTimer>(repeating);
}

} // namespace zavod

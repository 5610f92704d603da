/*
 * Playing only raises a counter that tests can read back.
 */
#include "platform/fake_alert_sound.h"

namespace zavod {

void FakeAlertSound::play()
{
    ++m_played;
}

} // namespace zavod

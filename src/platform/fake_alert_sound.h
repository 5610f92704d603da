#pragma once

#include "platform/alert_sound.h"

namespace zavod {

// Counts the sounds it was asked to play and plays none.
class FakeAlertSound final : public AlertSound {
public:
    void play() override;

    int played() const { return m_played; }

private:
    int m_played = 0;
};

} // namespace zavod

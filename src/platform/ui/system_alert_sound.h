#pragma once

#include "platform/alert_sound.h"

namespace zavod {

// The window system's bell through the application: on X11 the desktop plays its alert sound
// (or flashes, as the user set it up); where the platform has no bell nothing happens.
class SystemAlertSound final : public AlertSound {
public:
    void play() override;
};

} // namespace zavod

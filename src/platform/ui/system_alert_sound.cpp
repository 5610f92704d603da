#include "platform/ui/system_alert_sound.h"

#include <QApplication>

namespace zavod {

void SystemAlertSound::play()
{
    QApplication::beep();
}

} // namespace zavod

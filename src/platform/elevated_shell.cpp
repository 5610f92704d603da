/*
 * Picks the elevated shell at build time: the Windows one on Windows, the Linux one elsewhere.
 */
#include "platform/elevated_shell.h"

#include "platform/linux_elevated_shell.h"
#include "platform/windows_elevated_shell.h"

namespace zavod {

std::shared_ptr<ElevatedShell> systemElevatedShell()
{
#ifdef Q_OS_WIN
    return std::make_shared<WindowsElevatedShell>();
#else
    return std::make_shared<LinuxElevatedShell>();
#endif
}

} // namespace zavod

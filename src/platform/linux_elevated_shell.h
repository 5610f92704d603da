#pragma once

#include "platform/elevated_shell.h"

namespace zavod {

// The shell on Linux. The requests the program makes are Windows commands (the Windows
// firewall), which have no meaning here, and asking for root rights to run a guessed
// equivalent is not something the till should do by itself: nothing is run, a log line says so,
// and the result is a failure the caller shows as such.
class LinuxElevatedShell final : public ElevatedShell {
public:
    static constexpr qint64 kNotSupported = 0;

    qint64 execute(const ShellRequest& request) override;
};

} // namespace zavod

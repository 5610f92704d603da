#pragma once

#include "platform/elevated_shell.h"

namespace zavod {

// The shell on Windows: `ShellExecuteW` with the request's verb, program, parameters and show
// command, no owner window and no working directory. Built only for Windows.
class WindowsElevatedShell final : public ElevatedShell {
public:
    qint64 execute(const ShellRequest& request) override;
};

} // namespace zavod

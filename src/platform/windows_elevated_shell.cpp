#include "platform/windows_elevated_shell.h"

#ifdef Q_OS_WIN

#include <string>

// windows.h first: shellapi.h builds on its types.
#include <shellapi.h>
#include <windows.h>

namespace zavod {

qint64 WindowsElevatedShell::execute(const ShellRequest& request)
{
    // The wide copies end with this call, whatever it returns.
    const std::wstring verb = request.verb.toStdWString();
    const std::wstring program = request.program.toStdWString();
    const std::wstring parameters = request.parameters.toStdWString();
    const HINSTANCE result = ShellExecuteW(
        nullptr, verb.c_str(), program.c_str(), parameters.c_str(), nullptr, request.showCommand);
    return static_cast<qint64>(reinterpret_cast<INT_PTR>(result));
}

} // namespace zavod

#endif

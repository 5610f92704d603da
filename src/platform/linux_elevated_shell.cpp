#include "platform/linux_elevated_shell.h"

#include <QDebug>

namespace zavod {

using namespace Qt::StringLiterals;

qint64 LinuxElevatedShell::execute(const ShellRequest& request)
{
    // Only the program's name is logged: the parameters are the caller's business.
    qInfo().noquote() << u"Elevated shell: "_s + request.program
            + u" was not run: this system has no Windows shell; open the ports in its own firewall if it has one"_s;
    return kNotSupported;
}

} // namespace zavod

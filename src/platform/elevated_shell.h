#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace zavod {

// What the system's shell is asked to start with administrator rights.
struct ShellRequest {
    QString verb; // "runas": the system asks the user for the rights first
    QString program;
    QString parameters;
    int showCommand = 0; // 0: the window stays hidden

    bool operator==(const ShellRequest&) const = default;
};

// The system's shell for programs that need administrator rights. The command and what it means
// live with the caller; an implementation only hands the request to the platform.
class ElevatedShell {
public:
    // At or below this, the shell did not start the program (declined, refused, not possible).
    static constexpr qint64 kLastFailureCode = 32;

    virtual ~ElevatedShell() = default;

    // The shell's result code: above `kLastFailureCode` when the program was started (whether it
    // then succeeded is not known). Throws when the call itself cannot be made.
    virtual qint64 execute(const ShellRequest& request) = 0;
};

// The shell of the system the program runs on.
std::shared_ptr<ElevatedShell> systemElevatedShell();

} // namespace zavod

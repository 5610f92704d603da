#include "app/termination_signals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// [0] is written by the handler, [1] read on the UI thread.
std::array<int, 2> g_signalSocket{-1, -1};

constexpr std::array<int, 2> kQuitSignals{SIGTERM, SIGINT};

extern "C" void onQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe calls here; a full socket already holds a pending quit.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void quitOnTerminationSignals()
{
    if (g_signalSocket[0] != -1 || !QCoreApplication::instance()) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket.data()) != 0) {
        qWarning().noquote() << u"Signals: cannot create the quit socket: "_s
                + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::fcntl(g_signalSocket[0], F_SETFL, ::fcntl(g_signalSocket[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_signalSocket[1], F_SETFL, ::fcntl(g_signalSocket[1], F_GETFL) | O_NONBLOCK);

    // Owned by the application object: signals are watched for the life of the process.
    auto* notifier
        = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        std::array<char, 16> drained{};
        while (::read(g_signalSocket[1], drained.data(), drained.size()) > 0) { }
        qInfo().noquote() << u"ZAVOD POS: asked to stop, closing"_s;
        QCoreApplication::quit();
    });

    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace zavod

#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace zavod {

// How long a network print may wait. The connect limit is ours: the system's own can hold a
// checkout for over a minute when the printer is switched off.
struct LanPrinterTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds send{5000};
};

// Sends `bytes` as one TCP connection to `host`:`port` and completes once the system has taken
// them all; the socket is destroyed on every path. Throws `PrinterException` with the text the
// user sees: no address, an unreachable printer, a printer that takes the data too slowly. UI
// thread; it only waits, never blocks.
QCoro::Task<> sendToLanPrinter(QString host, int port, QByteArray bytes, LanPrinterTimeouts timeouts = {});

} // namespace zavod

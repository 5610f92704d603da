/*
 * Pauses the registered scanner service, if there is one, and resumes it through a `QPointer`, so
 * a service destroyed in between is skipped.
 */
#include "pos/scanner_pause.h"

#include "core/service_registry.h"
#include "pos/scanner_input_service.h"

namespace zavod {

QPointer<ScannerInputService> pauseScanner()
{
    ScannerInputService* scanner = services().find<ScannerInputService>();
    if (scanner) {
        scanner->setPaused(true);
    }
    return scanner;
}

void resumeScanner(const QPointer<ScannerInputService>& scanner)
{
    if (scanner) {
        scanner->setPaused(false);
    }
}

void pauseScannerWhileOpen(QObject* dialog)
{
    const QPointer<ScannerInputService> scanner = pauseScanner();
    if (scanner) {
        // With the scanner as context the connection ends with it; `destroyed` comes however the
        // dialog is deleted.
        QObject::connect(dialog, &QObject::destroyed, scanner, [scanner] { resumeScanner(scanner); });
    }
}

} // namespace zavod

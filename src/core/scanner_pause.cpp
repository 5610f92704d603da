/*
 * Adds or releases one hold on the registered scanner detector; the QPointer becomes null if the
 * detector is destroyed between the two calls.
 */
#include "core/scanner_pause.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"

namespace zavod {

QPointer<ScannerInputService> pauseScanner()
{
    ScannerInputService* scanner = services().find<ScannerInputService>();
    if (scanner) {
        scanner->holdPause();
    }
    return scanner;
}

void resumeScanner(const QPointer<ScannerInputService>& scanner)
{
    if (scanner) {
        scanner->releasePause();
    }
}

} // namespace zavod

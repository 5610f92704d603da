#include "expenses/dialog_support.h"

#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "pos/scanner_input_service.h"

namespace zavod {

std::optional<QString> trimToNull(const QString& text)
{
    return emptyToNull(text);
}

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

} // namespace zavod

#pragma once

#include <QPointer>

namespace zavod {

class ScannerInputService;

// Pauses the registered barcode scanner detector while a dialog with text fields is open, so a
// reader's keystrokes reach the fields. Gives the service it paused; null when none is
// registered. Hand the result to `resumeScanner` when the dialog has closed; pauses nest, so a
// dialog opened from another leaves the scanner paused for the one still open.
QPointer<ScannerInputService> pauseScanner();
// Ends the pause `pauseScanner` took; nothing when there was no service or it is gone.
void resumeScanner(const QPointer<ScannerInputService>& scanner);

} // namespace zavod

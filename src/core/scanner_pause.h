#pragma once

#include <QPointer>

namespace zavod {

class ScannerInputService;

// Pauses the registered barcode scanner detector while a dialog with text fields is open, so a
// reader's keystrokes reach the fields. Gives the service it paused; null when none is
// registered. Hand the result to `resumeScanner` when the dialog has closed.
QPointer<ScannerInputService> pauseScanner();
// Clears the pause of the service `pauseScanner` found; nothing when there was none or it is gone.
void resumeScanner(const QPointer<ScannerInputService>& scanner);

} // namespace zavod

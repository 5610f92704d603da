#pragma once

#include "core/scanner_input_service.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace zavod {

// Shows the scanner detector every key of `window` once, before the focused widget sees it (a
// focused line edit would otherwise swallow the burst). Keys of dialogs and other windows are
// left alone.
class ScannerKeyFilter : public QObject {
    Q_OBJECT
public:
    ScannerKeyFilter(QWidget* window, ScannerInputService& scanner, QObject* parent = nullptr);
    ~ScannerKeyFilter() override;

    // Whether a filter shows the keys of `window` to the detector, so that nothing else in it may.
    static bool watches(const QWidget* window);
    // The detector's view of a key event.
    static ScanKey scanKeyOf(const QKeyEvent& event);
    // Scans are read only inside the signed-in pages (the page frame marks itself); the sign-in
    // screen and other windows type as usual.
    static void markScannerRegion(QWidget* region);
    static bool insideScannerRegion(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr const char* kRegionProperty = "zavodScannerRegion";

    QPointer<QWidget> m_window;
    ScannerInputService& m_scanner;
};

} // namespace zavod

#pragma once

#include "core/scanner_input_service.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace zavod {

// Shows the scanner detector every key of `window` once, before the focused widget sees it (a
// focused line edit would otherwise swallow the burst), where scans are read: with the focus on
// no text field, or on a field marked as taking scans (the searches that look codes up). Keys
// for any other editable field, and keys of dialogs and other windows, are left alone. Keys a
// burst held back and then released as typing are sent on to the widget they were meant for.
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
    // A text field whose bursts ended by Enter are read as scans (its code then replaces what it
    // had typed). Other editable fields get every key as typed.
    static void markScanField(QWidget* field);
    // Whether the detector may look at keys headed for `widget`: anything but an editable text
    // field, unless it is marked as taking scans.
    static bool takesScans(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr const char* kRegionProperty = "zavodScannerRegion";
    static constexpr const char* kScanFieldProperty = "zavodScanField";

    void sendOn(const QList<ScanKey>& keys);

    QPointer<QWidget> m_window;
    ScannerInputService& m_scanner;
    // Where the keys this filter let the detector hold were going; null when it holds none.
    QPointer<QWidget> m_heldFor;
    bool m_holding = false;
    bool m_sendingOn = false;
};

} // namespace zavod

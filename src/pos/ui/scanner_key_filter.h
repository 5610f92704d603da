#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace zavod {

class ScannerInputService;

// Shows the scanner detector every key press of `window` before the focused widget sees it (a
// focused line edit would otherwise swallow the burst). Keys of dialogs and other windows are
// left alone.
class ScannerKeyFilter : public QObject {
    Q_OBJECT
public:
    ScannerKeyFilter(QWidget* window, ScannerInputService& scanner, QObject* parent = nullptr);
    ~ScannerKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    ScannerInputService& m_scanner;
};

} // namespace zavod

/*
 * Passes the key events of one window to the scanner service ahead of the widgets they were meant
 * for. It is installed on the application object for its whole lifetime, and the service's answer
 * decides whether an event stops here or goes on.
 */
#include "pos/ui/scanner_key_filter.h"

#include "pos/scanner_input_service.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zavod {

ScannerKeyFilter::ScannerKeyFilter(QWidget* window, ScannerInputService& scanner, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_scanner(scanner)
{
    qApp->installEventFilter(this);
}

ScannerKeyFilter::~ScannerKeyFilter()
{
    qApp->removeEventFilter(this);
}

bool ScannerKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // A modal dialog silences the filter even for keys addressed to the watched window.
    if (!widget || !m_window || widget->window() != m_window || QApplication::activeModalWidget()) {
        return false;
    }
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    ScanKey key;
    // A first press matches neither branch and keeps the default kind of ScanKey.
    if (type == QEvent::KeyRelease) {
        key.kind = ScanKey::Kind::up;
    } else if (keyEvent->isAutoRepeat()) {
        key.kind = ScanKey::Kind::repeat;
    }
    key.isEnter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    key.text = keyEvent->text();
    return m_scanner.handleKey(key);
}

} // namespace zavod

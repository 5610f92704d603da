#include "core/ui/scanner_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

namespace zavod {

namespace {

// Every live filter; UI thread only. Never destroyed: a filter held by a static service outlives
// every static list, as when the display goes away and the program ends through exit().
QList<const ScannerKeyFilter*>& liveFilters()
{
    static auto* filters = new QList<const ScannerKeyFilter*>;
    return *filters;
}

} // namespace

ScannerKeyFilter::ScannerKeyFilter(QWidget* window, ScannerInputService& scanner, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_scanner(scanner)
{
    liveFilters().append(this);
    qApp->installEventFilter(this);
}

ScannerKeyFilter::~ScannerKeyFilter()
{
    // The application object takes its filters with it when it goes first.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
    liveFilters().removeOne(this);
}

bool ScannerKeyFilter::watches(const QWidget* window)
{
    if (!window) {
        return false;
    }
    for (const ScannerKeyFilter* filter : liveFilters()) {
        if (filter->m_window == window) {
            return true;
        }
    }
    return false;
}

void ScannerKeyFilter::markScannerRegion(QWidget* region)
{
    region->setProperty(kRegionProperty, true);
}

bool ScannerKeyFilter::insideScannerRegion(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kRegionProperty).toBool()) {
            return true;
        }
    }
    return false;
}

ScanKey ScannerKeyFilter::scanKeyOf(const QKeyEvent& event)
{
    ScanKey key;
    if (event.type() == QEvent::KeyRelease) {
        key.kind = ScanKey::Kind::up;
    } else if (event.isAutoRepeat()) {
        key.kind = ScanKey::Kind::repeat;
    }
    key.isEnter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    key.text = event.text();
    return key;
}

bool ScannerKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window || widget->window() != m_window || QApplication::activeModalWidget()) {
        return false;
    }
    // A key event starts at the window's focus widget (the window itself when nothing has the
    // focus) and climbs through the parents that ignore it, passing this filter at each one. The
    // detector sees it where it starts, once; a second look would count a character twice.
    const QWidget* start = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
    if (widget != start || !insideScannerRegion(start)) {
        return false;
    }
    return m_scanner.handleKey(scanKeyOf(*static_cast<QKeyEvent*>(event)));
}

} // namespace zavod

#include "core/ui/scanner_key_filter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>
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
    connect(&m_scanner, &ScannerInputService::heldKeysReleased, this, &ScannerKeyFilter::sendOn);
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

void ScannerKeyFilter::markScanField(QWidget* field)
{
    field->setProperty(kScanFieldProperty, true);
}

bool ScannerKeyFilter::takesScans(const QWidget* widget)
{
    if (!widget || widget->property(kScanFieldProperty).toBool()) {
        return true;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return plain->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return spin->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return !combo->isEditable();
    }
    return true;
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
    key.key = event.key();
    key.modifiers = event.modifiers();
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        break;
    default:
        key.endsBurst = ScannerInputService::printableCharacterOf(key).isEmpty();
    }
    return key;
}

void ScannerKeyFilter::sendOn(const QList<ScanKey>& keys)
{
    if (!m_holding) {
        return; // another window's filter let these be held
    }
    m_holding = false;
    QWidget* target = m_heldFor ? m_heldFor.data() : QApplication::focusWidget();
    m_heldFor = nullptr;
    if (!target) {
        return;
    }
    // The keys pass this filter again on their way; the detector has seen them once already.
    m_sendingOn = true;
    for (const ScanKey& key : keys) {
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QApplication::sendEvent(target, &press);
    }
    m_sendingOn = false;
}

bool ScannerKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (m_sendingOn || !widget || !m_window || widget->window() != m_window
        || QApplication::activeModalWidget()) {
        return false;
    }
    // A key event starts at the window's focus widget (the window itself when nothing has the
    // focus) and climbs through the parents that ignore it, passing this filter at each one. The
    // detector sees it where it starts, once; a second look would count a character twice.
    QWidget* start = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
    if (widget != start || !insideScannerRegion(start)) {
        return false;
    }
    if (!takesScans(start)) {
        // Typing into a form: every key is the field's. A burst held for another control ends
        // here, and its keys reach that control before this one reaches the field.
        m_scanner.endBurst();
        return false;
    }
    const ScanKey key = scanKeyOf(*static_cast<QKeyEvent*>(event));
    if (m_holding && m_heldFor != start) {
        m_scanner.endBurst(); // the focus moved mid-burst
    }
    const bool taken = m_scanner.handleKey(key);
    if (taken && key.isEnter) {
        m_holding = false; // a scan: the held keys were its code
        m_heldFor = nullptr;
    } else if (taken) {
        m_holding = true;
        m_heldFor = start;
    }
    return taken;
}

} // namespace zavod

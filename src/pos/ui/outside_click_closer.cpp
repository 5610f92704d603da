#include "pos/ui/outside_click_closer.h"

#include "core/ui/app_dialog.h"

#include <QEvent>

namespace zavod {

OutsideClickCloser::OutsideClickCloser(AppDialog* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
    dialog->installEventFilter(this);
}

void OutsideClickCloser::watchScrim()
{
    if (!m_dialog) {
        return;
    }
    QWidget* scrim = m_dialog->scrim();
    if (scrim && scrim != m_scrim) {
        m_scrim = scrim;
        scrim->installEventFilter(this);
    }
}

bool OutsideClickCloser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog && event->type() == QEvent::Show) {
        // The dialog makes its dimming layer while it handles this event.
        QMetaObject::invokeMethod(this, &OutsideClickCloser::watchScrim, Qt::QueuedConnection);
    } else if (m_scrim && watched == m_scrim && event->type() == QEvent::MouseButtonPress && m_dialog) {
        // Closing removes the layer: not while it is still handling the press.
        QMetaObject::invokeMethod(m_dialog, &QDialog::reject, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavod

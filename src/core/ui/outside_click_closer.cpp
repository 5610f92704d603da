#include "core/ui/outside_click_closer.h"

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
    // The type first: the dialog's own events go on while it is destroyed, and reading the guarded
    // pointer then would cast an object that is no longer a dialog.
    if (event->type() == QEvent::ShowToParent && watched == m_dialog) {
        // Sent once the dialog has handled its show event, which makes the dimming layer.
        watchScrim();
    } else if (event->type() == QEvent::MouseButtonPress && m_scrim && watched == m_scrim && m_dialog) {
        // Closing removes the layer: not while it is still handling the press.
        QMetaObject::invokeMethod(m_dialog, &QDialog::reject, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavod

#pragma once

#include <QObject>
#include <QPointer>

namespace zavod {

class AppDialog;

// Makes a click on the dimmed window around a till dialog close it, as Escape does. The dimming
// layer only exists while the dialog is shown, so it is watched anew each time the dialog opens.
// Owned by the dialog.
class OutsideClickCloser : public QObject {
    Q_OBJECT
public:
    explicit OutsideClickCloser(AppDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScrim();

    QPointer<AppDialog> m_dialog;
    QPointer<QWidget> m_scrim;
};

} // namespace zavod

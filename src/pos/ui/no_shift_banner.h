#pragma once

#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace zavod {

class AppButton;
class PosController;

// The amber strip over the till while the cashier has no open shift, with the button that opens
// one.
class NoShiftBanner : public QFrame {
    Q_OBJECT
public:
    explicit NoShiftBanner(PosController& controller, QWidget* parent = nullptr);

    AppButton* openButton() const { return m_open; }

private:
    static QCoro::Task<> openShift(QPointer<PosController> controller);

    QPointer<PosController> m_controller;
    AppButton* m_open;
};

} // namespace zavod

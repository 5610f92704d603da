#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;

namespace zavod {

class PosController;

// The saved order's guests: minus, a people icon, the number, plus, in a small frame. Minus
// asks for one less and is enabled only from 1 up; plus asks for one more, without a limit.
class GuestsField : public QFrame {
    Q_OBJECT
public:
    GuestsField(PosController& controller, int guests, QWidget* parent = nullptr);

    QToolButton* minusButton() const { return m_minus; }
    QToolButton* plusButton() const { return m_plus; }
    QString countText() const;

private:
    QPointer<PosController> m_controller;
    int m_guests;
    QToolButton* m_minus;
    QToolButton* m_plus;
    QLabel* m_count;
};

} // namespace zavod

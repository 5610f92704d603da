#pragma once

#include "pos/ui/pos_page_actions.h"
#include "sales/cart_line.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;

namespace zavod {

class AutoDirectionText;
class CartQtyStepper;
class PosController;

// One cart line: name, amount and remove; its add-ons and notes; the quantity stepper, the unit
// price and the line's discount. A click on the row opens the line editor.
class CartLineRow : public QFrame {
    Q_OBJECT
public:
    CartLineRow(PosController& controller, int index, const CartLine& line, PosPageActions actions,
        QWidget* parent = nullptr);

    int index() const { return m_index; }
    AutoDirectionText* nameText() const { return m_name; }
    QLabel* amountLabel() const { return m_amount; }
    QToolButton* removeButton() const { return m_remove; }
    CartQtyStepper* stepper() const { return m_stepper; }
    // The discount chip, null when the line has no discount.
    QLabel* discountChip() const { return m_discount; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<PosController> m_controller;
    int m_index;
    PosPageActions m_actions;
    AutoDirectionText* m_name;
    QLabel* m_amount;
    QToolButton* m_remove;
    CartQtyStepper* m_stepper;
    QLabel* m_discount = nullptr;
    bool m_pressed = false;
};

} // namespace zavod

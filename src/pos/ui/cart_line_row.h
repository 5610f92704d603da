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
    // Whether the row has the parts `line` needs (its add-ons, notes, discount chip, a second line
    // for a variant), so that it can show `line` in place of its own.
    bool fits(const CartLine& line) const;
    // Shows `line`, which fits, as the cart's line at `index`: a cart update rewrites the texts of
    // the rows it keeps rather than building them again.
    void showLine(int index, const CartLine& line);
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
    CartLine m_line;
    QLabel* m_amount;
    QToolButton* m_remove;
    CartQtyStepper* m_stepper;
    QLabel* m_unitPrice;
    QLabel* m_discount = nullptr;
    bool m_pressed = false;
};

} // namespace zavod

#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;

namespace zavod {

class AppButton;
class PosController;

// Subtotal, the discounts when there are any, the amount due, the sale discount button and the
// item and unit counts of the cart.
class CartTotalsPanel : public QWidget {
    Q_OBJECT
public:
    CartTotalsPanel(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    QString subtotalText() const;
    QString totalText() const;
    // Hidden while the cart carries no discount.
    QWidget* discountRow() const { return m_discountRow; }
    QString discountText() const;
    AppButton* discountButton() const { return m_discountButton; }
    QString countText() const;

private:
    void render();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    QLabel* m_subtotal;
    QWidget* m_discountRow;
    QLabel* m_discount;
    QLabel* m_total;
    AppButton* m_discountButton;
    QLabel* m_count;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod

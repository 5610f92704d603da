#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

namespace zavod {

class AppButton;
class CafeActionBar;
class PosController;

// The foot of the cart: hold and clear (shop) or the café's order actions, the pay button with
// the amount due, and in direct mode the way to the other payment methods.
class PaymentPanel : public QWidget {
    Q_OBJECT
public:
    PaymentPanel(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    AppButton* holdButton() const { return m_hold; }
    AppButton* clearButton() const { return m_clear; }
    AppButton* payButton() const { return m_pay; }
    AppButton* otherMethodsButton() const { return m_otherMethods; }
    // The café's order actions, shown in café mode in place of hold and clear.
    CafeActionBar* cafeActionBar() const { return m_cafeActions; }

private:
    void render();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    QWidget* m_retailRow;
    CafeActionBar* m_cafeActions;
    AppButton* m_hold;
    AppButton* m_clear;
    AppButton* m_pay;
    AppButton* m_otherMethods;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod

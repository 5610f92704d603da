#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class CafeOrderHeader;
class CartCustomerBlock;
class CartLineRow;
class CartTotalsPanel;
class EmptyCartView;
class PaymentPanel;
class PosController;

// The right side of the till: the café order header, the customer, the cart lines (or the empty
// cart), the totals and the payment buttons. 380 px wide.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    CartPanel(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    CartCustomerBlock* customerBlock() const { return m_customer; }
    CartTotalsPanel* totalsPanel() const { return m_totals; }
    PaymentPanel* paymentPanel() const { return m_payment; }
    EmptyCartView* emptyView() const { return m_empty; }
    // The café order header; hidden in retail mode.
    CafeOrderHeader* cafeOrderHeader() const { return m_cafeHeader; }
    // The rows as last rebuilt, in cart order.
    QList<CartLineRow*> rows() const { return m_rows; }
    bool showsEmptyCart() const;

private:
    // Rows are rebuilt after the event that changed the cart has returned: a row's own button
    // may be what changed it.
    void scheduleRebuild();
    void rebuildLines();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    CafeOrderHeader* m_cafeHeader;
    CartCustomerBlock* m_customer;
    QStackedWidget* m_stack;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    EmptyCartView* m_empty;
    CartTotalsPanel* m_totals;
    PaymentPanel* m_payment;
    QList<CartLineRow*> m_rows;
    // The rows in the lines' layout: the shown ones, or while the cart is empty the last sale's.
    QList<CartLineRow*> m_laidOut;
    QPropertyNotifier m_watch;
    bool m_rebuildPending = false;
};

} // namespace zavod

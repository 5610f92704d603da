#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

class PosController;

// What the selling page opens from its controls; a missing entry leaves its control inert.
struct PosPageActions {
    std::function<QCoro::Task<>(PosController&, QWidget* parent)> openHoldOrderDialog;
    std::function<QCoro::Task<>(PosController&, QWidget* parent)> openHeldOrdersDialog;
    std::function<QCoro::Task<>(PosController&, QWidget* parent)> pickCustomerForSale;
    std::function<QCoro::Task<>(PosController&, int index, QWidget* parent)> openCartLineEditor;
    std::function<QCoro::Task<>(PosController&, QWidget* parent)> openSaleDiscountDialog;
    std::function<QCoro::Task<>(PosController&, QWidget* parent)> openOpenOrdersDialog; // café
    std::function<QWidget*(std::function<void()> onClose, QWidget* parent)> makeCalculatorPanel;
    // The customer block's detach button: the sale goes on without a customer.
    std::function<void(PosController&)> detachCustomer;
};

} // namespace zavod

#pragma once

#include "customer_accounts/customer_repository.h"
#include "pos/held_order.h"
#include "pos/held_order_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

class PosSaleState;

// The till's held carts: parking the cart under a label, putting a held cart back and throwing
// one away, and the list the held carts dialog shows. Runs its writes under the sale's checkout
// flag, with `owner` (the till's controller) as the guard's owner. UI thread only.
class PosHeldCarts {
public:
    PosHeldCarts(QObject& owner, PosSaleState& sale);
    PosHeldCarts(const PosHeldCarts&) = delete;
    PosHeldCarts& operator=(const PosHeldCarts&) = delete;

    QProperty<QList<HeldOrder>> heldOrders;

    // Parks the cart under the trimmed label and empties the sale; an empty cart is only told
    // about. Refusals are error notifications; the cart then stays.
    QCoro::Task<> holdOrder(QString label);
    // Puts a held cart back into an empty till (a cart with lines is only told about): its lines
    // as stored, its customer when the record still exists, no sale discount. A row that is gone
    // reloads the held list; lines that cannot be read leave the row in place.
    QCoro::Task<> resumeHeldOrder(HeldOrder order);
    // Deletes the held cart; the list follows through the change event.
    QCoro::Task<> discardHeldOrder(HeldOrder order);
    // Reads the held list. Throws what the read throws.
    QCoro::Task<> reloadHeldOrders();

private:
    QCoro::Task<> holdSteps(QString label);
    QCoro::Task<> resumeSteps(HeldOrder order);

    QObject& m_owner;
    PosSaleState& m_sale;
    HeldOrderRepository m_heldOrders;
    CustomerRepository m_customers;
};

} // namespace zavod

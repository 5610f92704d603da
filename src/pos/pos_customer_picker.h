#pragma once

#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class PosCafeSession;
class PosSaleState;

// The sale's customer: the picker's search, the choice (carried into a café order's details) and
// the chosen record kept fresh on reloads. `owner` is the till's controller. UI thread only.
class PosCustomerPicker {
public:
    PosCustomerPicker(QObject& owner, PosSaleState& sale, PosCafeSession& cafe);
    PosCustomerPicker(const PosCustomerPicker&) = delete;
    PosCustomerPicker& operator=(const PosCustomerPicker&) = delete;

    // The first 20 active customers by name whose name or phone starts with the trimmed text (all
    // of them for blank text). Throws what the read throws.
    QCoro::Task<QList<Customer>> searchCustomers(QString text);
    // The sale's customer; none is a walk-in sale without an account.
    void selectCustomer(std::optional<Customer> chosen);
    // Re-reads the chosen customer; kept only while the cashier has not chosen another meanwhile.
    // Throws what the read throws.
    QCoro::Task<> refreshCustomer();

private:
    QObject& m_owner;
    PosSaleState& m_sale;
    PosCafeSession& m_cafe;
    CustomerRepository m_customers;
};

} // namespace zavod

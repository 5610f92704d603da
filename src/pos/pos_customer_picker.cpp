/*
 * Finds customers for the picker, sets the chosen one on the sale and passes the choice on to the
 * café session. A refresh reads the chosen record again and replaces it only if the same customer
 * is still chosen.
 */
#include "pos/pos_customer_picker.h"

#include "core/async.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"

#include <QPointer>

namespace zavod {

namespace {

constexpr int kCustomerPickPage = 20;

} // namespace

PosCustomerPicker::PosCustomerPicker(QObject& owner, PosSaleState& sale, PosCafeSession& cafe)
    : m_owner(owner)
    , m_sale(sale)
    , m_cafe(cafe)
{
}

QCoro::Task<QList<Customer>> PosCustomerPicker::searchCustomers(QString text)
{
    const QString trimmed = text.trimmed();
    // Blank text is turned into no search, so the first page comes unfiltered.
    const std::optional<QString> search = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    const PagedResult<Customer> found
        = co_await m_customers.listCustomers(kCustomerPickPage, 1, search, false);
    co_return found.items;
}

void PosCustomerPicker::selectCustomer(std::optional<Customer> chosen)
{
    m_sale.customer = chosen;
    m_cafe.carryCustomerIntoOrder(chosen);
}

QCoro::Task<> PosCustomerPicker::refreshCustomer()
{
    const std::optional<Customer> chosen = m_sale.customer.value();
    if (!chosen) {
        co_return;
    }
    // This class is not a QObject, so the owner's lifetime stands in for it; m_sale is not touched
    // after the wait unless the owner lives.
    QPointer<QObject> self(&m_owner);
    const std::optional<Customer> fresh = co_await m_customers.getById(chosen->id);
    // The cashier may have chosen another customer while the record was read.
    if (stillAlive(self) && fresh && m_sale.customer.value() && m_sale.customer.value()->id == chosen->id) {
        m_sale.customer = fresh;
    }
}

} // namespace zavod

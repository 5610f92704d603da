#pragma once

#include "sales/sale.h"

#include <QString>

namespace zavod {

// What the void dialog holds while it is open: the sale, the reason as typed and whether the
// void is running. The reason is checked by the controller, so the button is never disabled
// for it. Owned by the dialog; UI thread only.
class VoidSaleDialogState {
public:
    explicit VoidSaleDialogState(Sale sale)
        : m_sale(std::move(sale))
    {
    }

    const Sale& sale() const { return m_sale; }
    const QString& reason() const { return m_reason; }
    void setReason(const QString& reason) { m_reason = reason; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    Sale m_sale;
    QString m_reason;
    bool m_busy = false;
};

} // namespace zavod

#pragma once

#include "products/expiry.h"
#include "products/product.h"

#include <QWidget>

class QLabel;

namespace zavod {

// The expiry of a product in a list: "—" without a date; otherwise the day, as a tinted chip
// with an icon when it has expired or expires within the window, plain at the start of the cell
// when later. The tooltip says how many days are left.
class ProductExpiryCell : public QWidget {
    Q_OBJECT
public:
    ProductExpiryCell(const Product& product, int windowDays, QWidget* parent = nullptr);

    ExpiryStatus status() const { return m_status; }
    QString text() const;

private:
    ExpiryStatus m_status;
    QLabel* m_text;
};

} // namespace zavod

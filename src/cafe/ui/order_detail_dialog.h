#pragma once

#include "cafe/order.h"
#include "core/ui/app_dialog.h"

#include <QList>

class QLabel;
class QToolButton;

namespace zavod {

// One order as it was read when the dialog opened, with its lines: the type chip with the table,
// the full number, the status, the facts the order has, its lines and its totals. At most
// 680 × 720; a click outside closes it. It does not follow later changes.
class OrderDetailDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;
    static constexpr int kMaxHeight = 720;
    static constexpr int kFactWidth = 300;

    OrderDetailDialog(const Order& order, QWidget* parent);

    const Order& order() const { return m_order; }
    QToolButton* closeButton() const { return m_close; }
    // The facts as shown, "label: value", in order.
    QStringList factTexts() const;
    // The discount shown next to the total, or nothing when there is none.
    QLabel* discountLabel() const { return m_discount; }
    int lineRows() const { return m_lineRows; }

    // Shows the dialog for `order` over `parent`'s window; it deletes itself when closed.
    static OrderDetailDialog* openFor(const Order& order, QWidget* parent);

private:
    QWidget* buildHeader();
    QWidget* buildFacts();
    QWidget* buildLines();
    QWidget* buildTotals();

    Order m_order;
    QToolButton* m_close = nullptr;
    QList<QLabel*> m_facts;
    QLabel* m_discount = nullptr;
    int m_lineRows = 0;
};

} // namespace zavod

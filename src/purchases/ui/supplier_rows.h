#pragma once

#include "purchases/purchase.h"
#include "purchases/supplier.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace zavod {

// The colour of an entry that lowers what the shop owes.
inline const QColor kSupplierLoweringGreen{0x2E, 0x7D, 0x32};

// The label of an account entry's type; an unknown type as it is stored.
QString supplierEntryTypeLabel(const QString& type);

// One entry of a supplier's account: its type, time and notes, and at the end the signed amount
// over the balance after it. An amount of 0 or more raises the balance and is drawn in the error
// colour; a negative one in green.
class SupplierActivityRow : public QWidget {
    Q_OBJECT
public:
    explicit SupplierActivityRow(const SupplierTransaction& entry, QWidget* parent = nullptr);

    bool raisesBalance() const { return m_raises; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* amountLabel() const { return m_amount; }
    QLabel* balanceLabel() const { return m_balance; }

private:
    bool m_raises;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_amount;
    QLabel* m_balance;
};

// One purchase of a supplier: its number (struck through with a "Cancelled" mark when cancelled),
// when it was received and its reference, and at the end its total over what is still unpaid.
class SupplierPurchaseRow : public QWidget {
    Q_OBJECT
public:
    explicit SupplierPurchaseRow(const Purchase& purchase, QWidget* parent = nullptr);

    bool isCancelled() const { return m_cancelled; }
    QLabel* numberLabel() const { return m_number; }
    // The "Cancelled" mark; null for a purchase that is not cancelled.
    QLabel* cancelledLabel() const { return m_cancelledMark; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* paidLabel() const { return m_paid; }

private:
    bool m_cancelled;
    QLabel* m_number;
    QLabel* m_cancelledMark = nullptr;
    QLabel* m_subtitle;
    QLabel* m_total;
    QLabel* m_paid;
};

} // namespace zavod

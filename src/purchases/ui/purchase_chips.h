#pragma once

#include "purchases/purchase.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavod {

// A small rounded label in one of three colour pairs that carry its meaning: green for what is
// done, amber for what is half done, red for what is not.
class PurchaseChip : public QWidget {
    Q_OBJECT
public:
    enum class Tone { good, partial, bad };

    PurchaseChip(QString label, Tone tone, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    Tone tone() const { return m_tone; }
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();

    QString m_label;
    Tone m_tone;
};

// "purchases.chipCancelled" for a cancelled purchase, else "purchases.chipReceived".
class PurchaseStatusChip : public PurchaseChip {
    Q_OBJECT
public:
    explicit PurchaseStatusChip(const QString& status, QWidget* parent = nullptr);
};

// Paid once the paid amount reaches the total (a total of 0 is paid), partial while some is paid,
// else unpaid.
class PurchasePaymentChip : public PurchaseChip {
    Q_OBJECT
public:
    PurchasePaymentChip(qint64 total, qint64 paid, QWidget* parent = nullptr);
};

// The status chip, and for a purchase that is not cancelled the payment chip 6 px after it, at
// the start of a row.
QWidget* purchaseChipsRow(const Purchase& purchase, bool paymentEvenIfCancelled = false);

} // namespace zavod

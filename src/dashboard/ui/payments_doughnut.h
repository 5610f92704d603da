#pragma once

#include "dashboard/payment_shares.h"

#include <QVariantAnimation>
#include <QWidget>

namespace zavod {

// The payment mix as a ring: one section per method in its colour, 2 pixels apart, with the
// share written inside sections of 8 % or more.
class PaymentsDoughnut : public QWidget {
    Q_OBJECT
public:
    explicit PaymentsDoughnut(QWidget* parent = nullptr);

    void setMix(const PaymentMix& mix);
    const PaymentMix& mix() const { return m_mix; }

    QSize sizeHint() const override { return {120, 120}; }
    QSize minimumSizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaymentMix m_mix;
    QVariantAnimation m_animation;
};

// One row per method: its colour, name and share, and under it the amount.
class PaymentShareLegend : public QWidget {
    Q_OBJECT
public:
    explicit PaymentShareLegend(const PaymentMix& mix, QWidget* parent = nullptr);
};

} // namespace zavod

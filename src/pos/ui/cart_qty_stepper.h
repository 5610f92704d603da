#pragma once

#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace zavod {

// A small square icon button of the quantity stepper: a 16 px glyph, rounded corners.
class QtyStepButton : public QAbstractButton {
    Q_OBJECT
public:
    QtyStepButton(IconGlyph glyph, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconGlyph m_glyph;
    std::function<void()> m_action;
};

// Minus, the quantity with its unit, plus, on a rounded ground.
class CartQtyStepper : public QWidget {
    Q_OBJECT
public:
    CartQtyStepper(double quantity, const QString& unit, std::function<void()> increment,
        std::function<void()> decrement, QWidget* parent = nullptr);

    // The quantity as shown: "2.5 kg".
    static QString plainQtyText(double quantity, const QString& unit);
    QString text() const;
    void setQuantity(double quantity, const QString& unit);
    QtyStepButton* minusButton() const { return m_minus; }
    QtyStepButton* plusButton() const { return m_plus; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtyStepButton* m_minus;
    QLabel* m_quantity;
    QtyStepButton* m_plus;
};

} // namespace zavod

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace zavod {

class PosController;
struct Order;

// One tile of the type choice: its type's icon over its label, filled with the type's colour
// while selected, outlined in it otherwise, dimmed while disabled. 44 px high.
class OrderTypeOption : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit OrderTypeOption(const QString& type, QWidget* parent = nullptr);

    QString type() const { return m_type; }
    bool isSelected() const { return m_selected; }
    // The colour change of a new choice is animated.
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_type;
    bool m_selected = false;
    // 0 unselected … 1 selected.
    QVariantAnimation m_fill;
};

// The three type tiles side by side, equal width: dine-in, takeaway, delivery. A tap on an
// enabled tile that is not selected picks its type on the controller.
class OrderTypeSelector : public QWidget {
    Q_OBJECT
public:
    explicit OrderTypeSelector(PosController& controller, QWidget* parent = nullptr);

    // Any type before the cart is saved; a saved dine-in order only its own; a saved takeaway or
    // delivery order the two of them.
    static bool optionEnabled(
        const QString& type, const QString& currentType, const std::optional<Order>& saved);

    QList<OrderTypeOption*> options() const { return m_options; }
    OrderTypeOption* option(const QString& type) const;
    // Reads the controller's type and order again.
    void refresh();

private:
    QPointer<PosController> m_controller;
    QList<OrderTypeOption*> m_options;
};

} // namespace zavod

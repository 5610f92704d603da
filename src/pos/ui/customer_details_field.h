#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;

namespace zavod {

class OrderActionsMenu;
class PosController;
struct DeliveryDetails;
struct Order;

// The takeaway and delivery part of the café header. With a saved order, its short number,
// status and actions first; then the details: a button to add them while they are empty, else a
// card of name, phone, address and notes. A delivery without a phone is marked: the button's
// border in the delivery colour, the card's in the error colour with "pos.cafe.deliveryNeedsPhone".
// Both open the details dialog.
class CustomerDetailsField : public QWidget {
    Q_OBJECT
public:
    CustomerDetailsField(PosController& controller, const QString& orderType, const DeliveryDetails& details,
        const std::optional<Order>& order, QWidget* parent = nullptr);

    // Exactly one of the two is there.
    QAbstractButton* addButton() const { return m_add; }
    QFrame* card() const { return m_card; }
    // Set while the card tells that the phone is missing.
    QLabel* needsPhoneLabel() const { return m_needsPhone; }
    OrderActionsMenu* actionsMenu() const { return m_menu; }
    bool phoneMissing() const { return m_phoneMissing; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openDetails();

    QPointer<PosController> m_controller;
    QAbstractButton* m_add = nullptr;
    QFrame* m_card = nullptr;
    QLabel* m_needsPhone = nullptr;
    OrderActionsMenu* m_menu = nullptr;
    bool m_phoneMissing = false;
};

} // namespace zavod

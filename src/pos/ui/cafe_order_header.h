#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>

#include <vector>

class QVBoxLayout;

namespace zavod {

class CallLinkBanner;
class CustomerDetailsField;
class OrderTypeSelector;
class PosController;
class RebuildTimer;
class TableField;

// The top of the cart in café mode: what kind of order the cart is and whose. A frame tinted
// with the order type's colour holding the type tiles, the caller banner's place, then the table
// (dine-in) or the customer details (takeaway, delivery). Rebuilt from the controller's state
// whenever it changes; hidden, taking no room, in retail mode.
class CafeOrderHeader : public QFrame {
    Q_OBJECT
public:
    explicit CafeOrderHeader(PosController& controller, QWidget* parent = nullptr);

    OrderTypeSelector* typeSelector() const { return m_selector; }
    // The banner of the call the cart came from; shown while the till keeps that call.
    QWidget* callerSlot() const { return m_callerSlot; }
    CallLinkBanner* callBanner() const { return m_banner; }
    // The current body: one of the two, the other null.
    TableField* tableField() const { return m_table; }
    CustomerDetailsField* detailsField() const { return m_details; }
    // Drives the time open of the table field from now on (tests).
    void setRebuildTimer(RebuildTimer* timer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The body is rebuilt once the event that changed the state has returned: one of its own
    // controls may be what changed it.
    void scheduleRebuild();
    void rebuild();

    QPointer<PosController> m_controller;
    OrderTypeSelector* m_selector;
    QWidget* m_callerSlot;
    CallLinkBanner* m_banner;
    QVBoxLayout* m_bodyLayout;
    TableField* m_table = nullptr;
    CustomerDetailsField* m_details = nullptr;
    QPointer<RebuildTimer> m_timer;
    std::vector<QPropertyNotifier> m_watches;
    bool m_rebuildPending = false;
};

} // namespace zavod

#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppButton;
class CurrentShiftPanel;
class ShiftHistoryTable;
class ShiftsController;

// The shifts screen: the header's open-shift button, the current shift and the shift history.
// Renders the controller's state and forwards the user's intents.
class ShiftsView : public QWidget {
    Q_OBJECT
public:
    explicit ShiftsView(ShiftsController& controller, QWidget* parent = nullptr);

    AppButton* openButton() const { return m_open; }
    CurrentShiftPanel* currentShiftPanel() const { return m_current; }
    ShiftHistoryTable* history() const { return m_history; }

private:
    void renderHeader();

    QPointer<ShiftsController> m_controller;
    AppButton* m_open;
    CurrentShiftPanel* m_current;
    ShiftHistoryTable* m_history;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod

#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QToolButton;

namespace zavod {

class AppButton;
class MainLayout;
class PosBody;
class PosController;

// The page of "/pos": the page frame titled "pos.title" with the calculator toggle and the held
// (shop) or open (café) orders button in its header, and the till body, with the calculator
// lying over it while open.
class PosView : public QWidget {
    Q_OBJECT
public:
    PosView(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    MainLayout* frame() const { return m_frame; }
    PosBody* body() const { return m_body; }
    QToolButton* calculatorToggle() const { return m_calculatorToggle; }
    AppButton* ordersButton() const { return m_orders; }
    bool calculatorOpen() const { return m_calculatorOpen; }
    // Null while the calculator is closed.
    QWidget* calculatorPanel() const { return m_calculator; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderOrdersButton();
    void setCalculatorOpen(bool open);
    void placeCalculator();
    void openHoldDialog();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    MainLayout* m_frame;
    QWidget* m_stack;
    PosBody* m_body;
    QToolButton* m_calculatorToggle;
    AppButton* m_orders;
    QPointer<QWidget> m_calculator;
    bool m_calculatorOpen = false;
    bool m_focusGiven = false;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod

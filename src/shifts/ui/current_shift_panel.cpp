#include "shifts/ui/current_shift_panel.h"

#include "shifts/shifts_controller.h"
#include "shifts/ui/no_open_shift_panel.h"
#include "shifts/ui/open_shift_panel.h"

namespace zavod {

CurrentShiftPanel::CurrentShiftPanel(ShiftsController& controller, QWidget* parent)
    : QStackedWidget(parent)
    , m_controller(&controller)
{
    m_none = new NoOpenShiftPanel(controller);
    m_open = new OpenShiftPanel(controller);
    addWidget(m_none);
    addWidget(m_open);
    m_watch = controller.currentShift.addNotifier([this] { render(); });
    render();
}

void CurrentShiftPanel::render()
{
    if (!m_controller) {
        return;
    }
    setCurrentWidget(m_controller->currentShift.value() ? static_cast<QWidget*>(m_open) : m_none);
    updateGeometry();
}

bool CurrentShiftPanel::showsOpenShift() const
{
    return currentWidget() == static_cast<QWidget*>(m_open);
}

// A stack is as tall as its tallest page; this one is as tall as the page it shows.
QSize CurrentShiftPanel::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QStackedWidget::sizeHint();
}

QSize CurrentShiftPanel::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}

} // namespace zavod

#include "shifts/ui/current_shift_panel.h"

#include "shifts/shifts_controller.h"
#include "shifts/ui/no_open_shift_panel.h"
#include "shifts/ui/open_shift_panel.h"

#include <QVBoxLayout>

namespace zavod {

CurrentShiftPanel::CurrentShiftPanel(ShiftsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_none = new NoOpenShiftPanel(controller);
    m_open = new OpenShiftPanel(controller);
    // One of the two is hidden, so the panel is exactly as tall as the one it shows (a stack
    // would keep the height of the taller).
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_none);
    column->addWidget(m_open);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_watch = controller.currentShift.addNotifier([this] { render(); });
    render();
}

void CurrentShiftPanel::render()
{
    if (!m_controller) {
        return;
    }
    const bool open = m_controller->currentShift.value().has_value();
    m_none->setVisible(!open);
    m_open->setVisible(open);
}

bool CurrentShiftPanel::showsOpenShift() const
{
    return !m_open->isHidden();
}

} // namespace zavod

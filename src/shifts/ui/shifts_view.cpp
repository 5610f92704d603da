/*
 * Lays out the shifts screen and keeps its open-shift button in step with the controller. The
 * panel and the history table get the same controller and are not updated from here. Only the
 * header is watched: a change of the current shift, the right to open one or the busy state runs
 * renderHeader(), which attaches or removes the button's action.
 */
#include "shifts/ui/shifts_view.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "shifts/shifts_controller.h"
#include "shifts/ui/current_shift_panel.h"
#include "shifts/ui/shift_flows.h"
#include "shifts/ui/shift_history_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 24;
// Enough for the toolbar, a handful of rows and the pagination bar when the panel is tall.
constexpr int kHistoryMinimumHeight = 420;

} // namespace

ShiftsView::ShiftsView(ShiftsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_open = new AppButton(trKey(u"shifts.openShift"_s));
    m_open->setGlyph(IconGlyph::add);

    auto* content = new QWidget;
    setStyleRole(content, u"page"_s);
    content->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(16);
    m_current = new CurrentShiftPanel(controller);
    column->addWidget(m_current);
    auto* heading = new QLabel(trKey(u"shifts.shiftHistory"_s));
    heading->setFont(activeTheme().font(18, QFont::DemiBold));
    column->addWidget(heading);
    m_history = new ShiftHistoryTable(controller);
    m_history->setMinimumHeight(kHistoryMinimumHeight);
    // The stretch gives spare height to the history. When the window is too short for its minimum
    // height, the whole content scrolls instead of squeezing the table.
    column->addWidget(m_history, 1);

    auto* body = new ScrollPanel(content);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"shifts.title"_s), body, {m_open}));

    m_watches = onAnyChange(
        {&controller.currentShift, &controller.canOpenShift, &controller.busy}, [this] { renderHeader(); });
    renderHeader();
}

// Sets both tooltip and action on every run, so nothing lingers from the previous state. The
// tooltip explains only the case of a shift already open.
void ShiftsView::renderHeader()
{
    if (!m_controller) {
        return;
    }
    const bool hasShift = m_controller->currentShift.value().has_value();
    m_open->setToolTip(hasShift ? trKey(u"shifts.alreadyOpenTooltip"_s) : QString());
    if (!hasShift && m_controller->canOpenShift.value()) {
        // The flow takes the view as a QPointer, so it can outlast the view while its dialog is
        // open.
        m_open->setOnPressed(
            [this] { runDetached(u"ShiftsView.openFlow"_s, runOpenShiftFlow(m_controller, this)); });
    } else {
        m_open->setOnPressed({});
    }
}

} // namespace zavod

/*
 * A tool button whose text and menu mirror the controller's range. Choosing an entry does not
 * touch the button itself: it starts a controller task, and the change of range or customRange
 * that may follow brings refresh() back to rewrite the label and the menu. The controller is held
 * through a QPointer, so both refresh() and the menu actions do nothing once it is gone.
 */
#include "dashboard/ui/dashboard_range_picker.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "dashboard/dashboard_controller.h"

#include <QMenu>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The menu lists the presets in this order; the custom range is added separately because it runs a
// different controller task.
constexpr DashboardRange kPresets[] = {DashboardRange::today, DashboardRange::last7Days,
    DashboardRange::thisMonth, DashboardRange::last30Days, DashboardRange::thisYear};

} // namespace

DashboardRangePicker::DashboardRangePicker(DashboardController& controller, QWidget* parent)
    : QToolButton(parent)
    , m_controller(&controller)
    , m_menu(new QMenu(this))
{
    setObjectName(u"dashboardRangePicker"_s);
    setToolTip(trKey(u"dashboard.range.tooltip"_s));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const AppTheme& theme = activeTheme();
    setFont(theme.font(13, QFont::DemiBold));
    setIcon(glyphIcon(IconGlyph::calendar, theme.scheme.onSurfaceVariant));
    setStyleSheet(
        u"QToolButton { border: 1px solid %1; border-radius: 8px; padding: 5px 24px 5px 10px; }"
        u"QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; "
        u"right: 8px; }"_s.arg(cssColor(theme.fixed.fieldBorder)));
    setMenu(m_menu);
    // customRange is watched too: picking other dates while the range is already custom leaves
    // range unchanged but may alter the label. The notifiers must be kept, since destroying one
    // ends its watch.
    m_watches = onAnyChange({&controller.range, &controller.customRange}, [this] { refresh(); });
    refresh();
}

DashboardRangePicker::~DashboardRangePicker() = default;

// Rebuilds the whole menu rather than moving the check mark; clear() also deletes the earlier
// actions, which the menu owns, along with their connections.
void DashboardRangePicker::refresh()
{
    if (!m_controller) {
        return;
    }
    const DashboardRange current = m_controller->range.value();
    setText(m_controller->rangeLabel());
    m_menu->clear();
    for (const DashboardRange preset : kPresets) {
        QAction* action = m_menu->addAction(trKey(dashboardRangeKey(preset)));
        action->setCheckable(true);
        action->setChecked(preset == current);
        connect(action, &QAction::triggered, this, [this, preset] {
            if (m_controller) {
                runDetached(u"DashboardController.selectRange"_s, m_controller->selectRange(preset));
            }
        });
    }
    m_menu->addSeparator();
    QAction* custom = m_menu->addAction(trKey(u"dashboard.range.custom"_s));
    custom->setCheckable(true);
    custom->setChecked(current == DashboardRange::custom);
    connect(custom, &QAction::triggered, this, [this] {
        if (m_controller) {
            runDetached(u"DashboardController.pickCustomRange"_s, m_controller->pickCustomRange());
        }
    });
}

} // namespace zavod

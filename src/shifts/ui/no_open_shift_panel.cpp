/*
 * Shows a card with a notice and a button that starts the open-shift flow. The constructor builds
 * the widgets once, and render() then brings only the button's tooltip, handler and loading state
 * in line with the controller. It runs once at construction and again whenever the busy or
 * permission property changes.
 */
#include "shifts/ui/no_open_shift_panel.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "shifts/shifts_controller.h"
#include "shifts/ui/shift_flows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

NoOpenShiftPanel::NoOpenShiftPanel(ShiftsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* frame = new QFrame;
    setStyleRole(frame, u"card"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new GlyphView(IconGlyph::clock, 36,
                       [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; }),
        0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(trKey(u"shifts.noOpenShift"_s));
    title->setFont(activeTheme().font(18, QFont::DemiBold));
    auto* body = new QLabel(trKey(u"shifts.noOpenShiftBody"_s));
    body->setWordWrap(true);
    setStyleRole(body, u"muted"_s);
    texts->addWidget(title);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    m_open = new AppButton(trKey(u"shifts.openShift"_s));
    m_open->setGlyph(IconGlyph::add);
    row->addWidget(m_open, 0, Qt::AlignVCenter);

    // A QPropertyNotifier unregisters itself when destroyed, so m_watches keeps the subscriptions
    // alive exactly as long as the panel whose pointer they capture. The direct render() call sets
    // the first state without waiting for a change.
    m_watches = onAnyChange({&controller.busy, &controller.canOpenShift}, [this] { render(); });
    render();
}

void NoOpenShiftPanel::render()
{
    // The QPointer turns null if the controller is destroyed before the panel.
    if (!m_controller) {
        return;
    }
    const bool mayOpen = m_controller->canOpenShift.value();
    m_open->setToolTip(mayOpen ? QString() : trKey(u"shifts.cannotOpenTooltip"_s));
    if (mayOpen) {
        m_open->setOnPressed(
            [this] { runDetached(u"ShiftsView.openFlow"_s, runOpenShiftFlow(m_controller, this)); });
    } else {
        // Replaces the handler of an earlier render, so a permission lost meanwhile also takes the
        // flow off the button.
        m_open->setOnPressed({});
    }
    m_open->setLoading(m_controller->busy.value());
}

} // namespace zavod

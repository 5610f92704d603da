/*
 * Assembles the dashboard page and ties the loading overlay to the controller's busy flag. The
 * widgets are nested from the inside out: body, scroll panel, overlay, alert host, then the main
 * layout with the picker in its header.
 */
#include "dashboard/ui/dashboard_view.h"

#include "core/translations.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/scroll_panel.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/dashboard_body.h"
#include "dashboard/ui/dashboard_range_picker.h"
#include "dashboard/ui/expiry_alert_host.h"
#include "navigation/ui/main_layout.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

DashboardView::DashboardView(DashboardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_picker(new DashboardRangePicker(controller))
    , m_body(new DashboardBody(controller))
{
    setObjectName(u"dashboardView"_s);
    m_overlay = new LoadingOverlay(new ScrollPanel(m_body));
    m_host = new ExpiryAlertHost(controller.expiry(), m_overlay);
    // The notifier reports later changes only, so the current state is applied by hand first.
    m_overlay->setLoading(controller.busy.value());
    m_busyWatch = controller.busy.addNotifier([this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->busy.value());
        }
    });
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"dashboard.title"_s), m_host, {m_picker}));
}

DashboardView::~DashboardView()
{
    // Stopped before the host is deleted, because the overlay this callback uses is the host's
    // child and goes with it.
    m_busyWatch = {};
    // The expiry card and the alert host watch the controller's expiry values: they go first.
    delete m_host;
}

} // namespace zavod

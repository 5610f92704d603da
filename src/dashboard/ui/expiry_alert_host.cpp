/*
 * Opens the expiry alert over the dashboard when expiryAlertRequested is set. Two triggers, a
 * change of that value and the host's first show, both lead through requestChanged() to
 * showAlert(), which checks the conditions again and clears the request. The dialog is awaited in
 * a coroutine, during which the host itself may be destroyed.
 */
#include "dashboard/ui/expiry_alert_host.h"

#include "core/async.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/ui/expiry_alert_dialog.h"

#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

ExpiryAlertHost::ExpiryAlertHost(DashboardExpiry& expiry, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , m_expiry(&expiry)
    , m_body(body)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body);
    // Queued: the alert clears the request, which must not happen inside its own notification.
    m_watch = expiry.expiryAlertRequested.addNotifier(
        [this] { QTimer::singleShot(0, this, [this] { requestChanged(); }); });
}

// The dialog's parent is the window, not the host, so it would otherwise stay open after the host
// is gone.
ExpiryAlertHost::~ExpiryAlertHost()
{
    m_watch.reset();
    if (m_dialog) {
        m_dialog->deleteLater();
    }
}

ExpiryAlertDialog* ExpiryAlertHost::openAlert() const
{
    return m_dialog.data();
}

void ExpiryAlertHost::requestChanged()
{
    if (m_expiry && m_expiry->expiryAlertRequested.value()) {
        runDetached(u"ExpiryAlertHost.showAlert"_s, showAlert());
    }
}

void ExpiryAlertHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    // A request that came before the host was on screen waits for the first frame.
    QTimer::singleShot(0, this, [this] { requestChanged(); });
}

QCoro::Task<> ExpiryAlertHost::showAlert()
{
    // Returning here leaves the request set. If both triggers fire for one request, the second
    // finds it cleared and stops.
    if (!m_expiry || !isVisible() || m_dialog || !m_expiry->expiryAlertRequested.value()) {
        co_return;
    }
    DashboardExpiry& expiry = *m_expiry;
    expiry.expiryAlertRequested = false;
    const bool canManage = expiry.canManageProducts.value();
    ExpiryAlertDialog::Content content{
        expiry.expiredCount.value(), expiry.expiringCount.value(), expiry.expiryWarningDays.value(), {}, {}};
    // Without the right to manage products the actions stay empty, and the dialog then omits their
    // buttons.
    if (canManage) {
        content.viewExpired = [] { openProductsWithExpiryFilter(ExpiryFilter::expired); };
        content.viewSoon = [] { openProductsWithExpiryFilter(ExpiryFilter::expiringSoon); };
    }
    // Members may be used after the await only if this pointer is still set.
    QPointer<ExpiryAlertHost> self(this);
    QPointer<ExpiryAlertDialog> dialog = new ExpiryAlertDialog(std::move(content), window());
    m_dialog = dialog;
    co_await awaitDialog(dialog.data());
    if (dialog) {
        dialog->deleteLater();
    }
    if (self) {
        // Cleared by hand because deleteLater() acts later; until then openAlert() would still
        // return the closed dialog.
        m_dialog = nullptr;
    }
}

} // namespace zavod

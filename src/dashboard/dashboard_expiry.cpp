/*
 * Loads the expiry window and the expired and expiring products into bindable properties, decides
 * at most once per object whether to request the alert, and writes a changed window back to the
 * settings. Each load holds a ticket from one shared sequence and checks it after every wait, so a
 * load that is no longer current leaves without publishing its lists. Saving checks the permission
 * and the range, stores the value under `guard`, then runs the same load so that the lists match
 * the new window.
 */
#include "dashboard/dashboard_expiry.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "dashboard/expiry_alert_memory.h"
#include "data/business_mode_service.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kProductsRoute = u"/products"_s;

QString notifyTitle()
{
    return trKey(u"expiry.dashboard.notifyTitle"_s);
}

} // namespace

DashboardExpiry::DashboardExpiry(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageProducts, Permission::manageProducts);
}

DashboardExpiry::~DashboardExpiry() = default;

void DashboardExpiry::open()
{
    // Followed before the first load starts, so that a change made while that load runs can still
    // bring a newer one.
    m_changes.follow(this, {DataDomain::products, DataDomain::stock, DataDomain::settings},
        u"DashboardExpiry.loadExpiry"_s, [this] { return loadExpiry(); });
    runDetached(u"DashboardExpiry.loadExpiry"_s, loadExpiry());
}

void DashboardExpiry::close()
{
    // Stopping ends the reloads that changes would start; invalidating makes the loads already
    // waiting see a stale ticket at their next check.
    m_changes.stop();
    m_loads.invalidate();
}

QCoro::Task<> DashboardExpiry::loadExpiry()
{
    // The object may be destroyed during any wait below, so `self` is tested before a member is
    // touched again.
    QPointer<DashboardExpiry> self(this);
    const LoadTicket ticket = m_loads.begin();
    // Copies held by the coroutine itself, so the awaited queries do not run on members of a
    // destroyed object.
    const SettingsRepository settings = m_settings;
    const ProductRepository products = m_products;
    std::optional<int> window;
    try {
        window = parseExpiryWarningDays(co_await settings.get(kWindowSetting));
    } catch (const std::exception& error) {
        qWarning().noquote() << u"DashboardExpiry: the expiry window could not be read: "_s
                + QString::fromUtf8(error.what());
    }
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // Empty after a failed read, in which case the window already held serves the queries below.
    if (window) {
        expiryWarningDays = *window;
    }
    const int days = expiryWarningDays.value();
    const PagedResult<Product> expired = co_await products.listExpired();
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    const PagedResult<Product> expiring = co_await products.expiringSoon(days);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // Published only when both queries have succeeded: a failure of either leaves the previous
    // lists and totals in place, still matching each other.
    expiredProducts = expired.items;
    expiredCount = expired.total;
    expiringProducts = expiring.items;
    expiringCount = expiring.total;
    // A load that fails or goes stale earlier leaves the check pending for the next one. Once it
    // has run, later loads of this object no longer raise the alert.
    if (m_expiryCheckPending) {
        m_expiryCheckPending = false;
        checkAlert();
    }
}

void DashboardExpiry::checkAlert()
{
    // Tested before the key is claimed, so that an empty result or café mode does not use up the
    // sign-in's one alert.
    if (expiredCount.value() + expiringCount.value() <= 0 || cafeFeaturesEnabled()) {
        return;
    }
    const QString key = sessionIdentityKey();
    // Without the program-wide memory (a page shown on its own) every first load may alert.
    ExpiryAlertMemory* memory = services().find<ExpiryAlertMemory>();
    if (memory && !memory->claim(key)) {
        return;
    }
    expiryAlertRequested = true;
}

QCoro::Task<bool> DashboardExpiry::saveExpiryWarningDays(int days)
{
    if (!canManageProducts.value()) {
        notifyError(notifyTitle(), trKey(u"expiry.dashboard.noPermission"_s));
        co_return false;
    }
    if (days < kMinExpiryWarningDays || days > kMaxExpiryWarningDays) {
        notifyError(notifyTitle(),
            trKey(u"expiry.dashboard.customInvalid"_s,
                {{u"min"_s, QString::number(kMinExpiryWarningDays)},
                    {u"max"_s, QString::number(kMaxExpiryWarningDays)}}));
        co_return false;
    }
    QPointer<DashboardExpiry> self(this);
    const bool saved = co_await guard(
        this, [this, days] { return storeWindow(days); }, notifyTitle());
    if (!saved || !stillAlive(self)) {
        co_return false;
    }
    notifySuccess(notifyTitle(), trKey(u"expiry.dashboard.saved"_s, {{u"window"_s, expiryDaysLabel(days)}}));
    co_return true;
}

QCoro::Task<> DashboardExpiry::storeWindow(int days)
{
    // The menu was enabled for the session as it stood then; the write asks again.
    if (const SessionService* session = findSessionService()) {
        session->requirePermission(Permission::manageProducts);
    }
    QPointer<DashboardExpiry> self(this);
    co_await m_settings.set(kWindowSetting, QString::number(days));
    if (!stillAlive(self)) {
        co_return;
    }
    // Set after the write, so a failed write keeps the old window, and before the load, so that
    // the new days are used even if reading the setting back fails.
    expiryWarningDays = days;
    co_await loadExpiry();
}

QString expiryFilterArgument(ExpiryFilter filter)
{
    switch (filter) {
    case ExpiryFilter::expired:
        return u"expired"_s;
    case ExpiryFilter::expiringSoon:
        return u"soon"_s;
    case ExpiryFilter::all:
        break;
    }
    return u"all"_s;
}

void openProductsWithExpiryFilter(ExpiryFilter filter)
{
    Router* router = services().find<Router>();
    if (!router || router->currentPath() == kProductsRoute) {
        return;
    }
    router->go(kProductsRoute, {{u"expiryFilter"_s, expiryFilterArgument(filter)}});
}

} // namespace zavod

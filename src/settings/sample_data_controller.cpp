/*
 * Drives the card that imports and removes the demo data. Opening it subscribes to changes and
 * starts a refresh, which copies the service's answers into the properties that canImport and
 * canRemove are worked out from. Both actions take the same path: permission, confirmation,
 * permission again, guarded service call, refresh, notification. The controller may be destroyed
 * during an await, so a QPointer is tested before members are used again.
 */
#include "settings/sample_data_controller.h"

#include "core/async.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString notifyTitle()
{
    return trKey(u"demoData.notifyTitle"_s);
}

QString activityName(const QString& key)
{
    // The activity's key completes the translation key, as in demoData.activity.cafe, so a new
    // activity needs a text under its own key.
    return trKey(u"demoData.activity."_s + key);
}

QCoro::Task<bool> ask(ConfirmRequest request)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        // Without a dialog service nobody can agree, so the action stops as if declined.
        co_return false;
    }
    co_return co_await dialogs->confirm(std::move(request));
}

} // namespace

SampleDataController::SampleDataController(QObject* parent)
    : QObject(parent)
{
}

SampleDataController::~SampleDataController() = default;

void SampleDataController::open()
{
    // Subscribed before the first read, so that a change arriving while it runs is not missed.
    m_changes.follow(this, {DataDomain::products, DataDomain::settings}, u"SampleDataController.refresh"_s,
        [this] { return refresh(); });
    runDetached(u"SampleDataController.refresh"_s, refresh());
}

void SampleDataController::close()
{
    m_changes.stop();
}

void SampleDataController::chooseActivity(const QString& key)
{
    // An unknown key leaves the previous choice in place.
    if (findSampleActivity(key)) {
        chosenActivity = key;
    }
}

QCoro::Task<> SampleDataController::refresh()
{
    QPointer<SampleDataController> self(this);
    // A copy in the coroutine's frame, so the reads do not depend on the controller staying alive.
    const SampleDataService service = m_service;
    try {
        // Both answers go into locals first: if the second read throws, neither property has
        // changed.
        const QSet<QString> imported = co_await service.importedActivities();
        const int active = co_await service.activeImportedProducts();
        if (!stillAlive(self)) {
            co_return;
        }
        importedActivities = imported;
        activeImportedProducts = active;
    } catch (const std::exception&) {
        // The card keeps what it showed; the next change event tries again.
    }
}

bool SampleDataController::canManage() const
{
    const SessionService* session = findSessionService();
    if (!session || session->hasPermission(Permission::manageProducts)) {
        return true;
    }
    notifyError(notifyTitle(), trKey(u"products.permissionMessage"_s));
    return false;
}

bool SampleDataController::isChosenImported() const
{
    return importedActivities.value().contains(chosenActivity.value());
}

bool SampleDataController::canImport() const
{
    return !importing.value() && !removing.value() && !isChosenImported();
}

bool SampleDataController::canRemove() const
{
    return !importing.value() && !removing.value() && !importedActivities.value().isEmpty();
}

QCoro::Task<> SampleDataController::importActivity()
{
    if (!canManage()) {
        co_return;
    }
    // Fixed before the question, so choosing another activity while the dialog is open does not
    // change what is imported.
    const QString key = chosenActivity.value();
    if (!findSampleActivity(key)) {
        co_return;
    }
    QPointer<SampleDataController> self(this);
    const QString name = activityName(key);
    const bool confirmed = co_await ask(ConfirmRequest{trKey(u"demoData.confirm.importTitle"_s),
        trKey(u"demoData.confirm.importMessage"_s, {{u"activity"_s, name}}),
        trKey(u"demoData.confirm.importAction"_s), std::nullopt, false});
    // The session may have changed while the question was open.
    if (!confirmed || !stillAlive(self) || !canManage()) {
        co_return;
    }
    // The lambda owns copies of the service and the key, so it needs nothing from the controller
    // while it runs.
    const std::optional<SampleDataImportResult> result = co_await guard(
        this, [service = m_service, key] { return service.importActivity(key); }, notifyTitle(), &importing);
    if (!stillAlive(self)) {
        co_return;
    }
    // Runs even without a result, so the card shows what is stored; only the success message
    // depends on the result.
    co_await refresh();
    if (!stillAlive(self) || !result) {
        co_return;
    }
    notifySuccess(
        notifyTitle(), trPlural(u"demoData.importDone"_s, result->products, {{u"activity"_s, name}}));
}

QCoro::Task<> SampleDataController::removeActivity()
{
    if (!canManage()) {
        co_return;
    }
    if (importedActivities.value().isEmpty()) {
        notifyInfo(notifyTitle(), trKey(u"demoData.nothingToRemove"_s));
        co_return;
    }
    QPointer<SampleDataController> self(this);
    const bool confirmed = co_await ask(
        ConfirmRequest{trKey(u"demoData.confirm.removeTitle"_s), trKey(u"demoData.confirm.removeMessage"_s),
            trKey(u"demoData.confirm.removeAction"_s), std::nullopt, true});
    if (!confirmed || !stillAlive(self) || !canManage()) {
        co_return;
    }
    // No key is passed: the chosen activity plays no part in a removal.
    const std::optional<SampleDataRemoveResult> result = co_await guard(
        this, [service = m_service] { return service.removeActivity(); }, notifyTitle(), &removing);
    if (!stillAlive(self)) {
        co_return;
    }
    co_await refresh();
    if (!stillAlive(self) || !result) {
        co_return;
    }
    notifySuccess(notifyTitle(),
        trKey(u"demoData.removeDone"_s,
            {{u"deleted"_s, QString::number(result->productsDeleted)},
                {u"hidden"_s, QString::number(result->productsDeactivated)}}));
}

} // namespace zavod

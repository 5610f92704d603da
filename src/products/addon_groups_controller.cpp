/*
 * Backs the add-on groups tab and the add-on part of the product form. Reads go through a plain
 * function that takes a Connection and runs inside `db->run`; the coroutines then write the
 * results into the QProperty members or return them. A page load takes its filter from the search
 * and inactive properties, so a control sets its property first and then loads page 1. Writes
 * check the right to manage products, call the repository and notify; they do not touch the shown
 * list themselves.
 */
#include "products/addon_groups_controller.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "products/products_screen_checks.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Counts link rows per group in one query for the whole page. A group without links yields no row
// and so has no key: readers must take a missing key as 0.
QHash<QString, int> readLinkCounts(Connection& c, const QList<AddonGroup>& groups)
{
    QHash<QString, int> counts;
    if (groups.isEmpty()) {
        return counts;
    }
    SqlArgs args;
    QStringList marks;
    for (const AddonGroup& group : groups) {
        args << group.id;
        marks << u"?"_s;
    }
    Result result = c.select(u"SELECT group_id, COUNT(*) AS c FROM product_addon_groups WHERE group_id IN ("_s
            + marks.join(u',') + u") GROUP BY group_id"_s,
        args);
    const int groupColumn = result.column(u"group_id");
    const int countColumn = result.column(u"c");
    while (result.next()) {
        counts.insert(result.row().text(groupColumn), int(result.row().int64(countColumn)));
    }
    return counts;
}

AddonGroupsPage readAddonGroupsPage(
    Connection& c, int pageNumber, bool includeInactive, const std::optional<QString>& search)
{
    PagedResult<AddonGroup> found = AddonRepository::pageGroups(
        c, AddonGroupsController::kAddonGroupPageSize, pageNumber, includeInactive, search);
    // The link counts are filled in afterwards because the query needs the groups, which have just
    // been moved into `result`.
    AddonGroupsPage result{std::move(found.items), found.total, found.page, {}};
    result.linkCounts = readLinkCounts(c, result.items);
    return result;
}

// `available` holds active groups only, up to the form's limit, while `attached` follows the
// product's link order. A linked group that is inactive or beyond the limit is read by its id, so
// the form still shows it; an id with no stored group is skipped.
ProductAddonGroups readProductAddonGroups(Connection& c, const std::optional<QString>& productId)
{
    ProductAddonGroups groups;
    groups.available
        = AddonRepository::pageGroups(c, AddonGroupsController::kFormAddonGroupLimit, 1, false).items;
    if (!productId) {
        return groups;
    }
    for (const QString& id : AddonRepository::groupIdsForProduct(c, *productId)) {
        const auto offered = std::find_if(groups.available.cbegin(), groups.available.cend(),
            [&](const AddonGroup& group) { return group.id == id; });
        if (offered != groups.available.cend()) {
            groups.attached.append(*offered);
        } else if (std::optional<AddonGroup> stored = AddonRepository::getGroup(c, id)) {
            groups.attached.append(std::move(*stored));
        }
    }
    return groups;
}

} // namespace

AddonGroupsController::AddonGroupsController(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> AddonGroupsController::loadAddonGroups(int pageNumber)
{
    // The controller may be destroyed while the load is suspended, so `self` is checked before any
    // member is written.
    QPointer<AddonGroupsController> self(this);
    DatabaseService* db = &m_addons.db();
    const bool inactive = addonGroupsShowInactive.value();
    const std::optional<QString> text
        = addonGroupsSearch.value().isEmpty() ? std::nullopt : std::optional(addonGroupsSearch.value());
    // The page number is a parameter while the filter is captured by value: a second fetch for
    // another page uses the same search, even if the properties have changed meanwhile.
    auto fetch = [db, inactive, text](int number) {
        return db->run([number, inactive, text](
                           Connection& c) { return readAddonGroupsPage(c, number, inactive, text); });
    };
    std::optional<AddonGroupsPage> result
        = co_await m_groupPages.load(this, pageNumber, fetch, trKey(u"products.error.addonGroups"_s));
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // The counts are set before the list, so whatever reacts to the new list already finds its
    // counts.
    addonGroupLinkCounts = std::move(result->linkCounts);
    addonGroups = std::move(result->items);
    addonGroupsTotal = result->total;
    addonGroupsPage = result->page;
}

void AddonGroupsController::invalidateLoads()
{
    m_groupPages.invalidate();
}

QCoro::Task<> AddonGroupsController::searchAddonGroups(QString text)
{
    // A search of spaces only becomes empty here, which the load passes on as no search.
    addonGroupsSearch = text.trimmed();
    co_await loadAddonGroups(1);
}

QCoro::Task<> AddonGroupsController::setAddonGroupsShowInactive(bool flag)
{
    addonGroupsShowInactive = flag;
    co_await loadAddonGroups(1);
}

QCoro::Task<AddonGroupSaveResult> AddonGroupsController::saveAddonGroup(AddonGroupInput input)
{
    if (!ensureCanManageProducts()) {
        // Neither a group nor an error is set: the form reads this as a refusal the user has
        // already been told about.
        co_return AddonGroupSaveResult{};
    }
    // The copy lives in the coroutine frame, so the save can finish even if the controller goes
    // away; no member is used after the await.
    const AddonRepository repository = m_addons;
    AddonGroupSaveResult result;
    QString unexpected;
    try {
        requireProductsManager();
        AddonGroup group = co_await repository.saveGroup(std::move(input));
        notifySuccess(trKey(u"products.addons.notifyTitle"_s),
            trWithName(u"products.addons.notify.saved"_s, group.name));
        result.group = std::move(group);
    } catch (const AppException& error) {
        result.error = error.message();
    } catch (const std::exception& error) {
        unexpected = QString::fromUtf8(error.what());
    } catch (...) {
        unexpected = u"unknown error"_s;
    }
    // Success sets the group and an AppException sets the error, so only the other two handlers
    // get here. The details go to the log and the user sees a general message.
    if (!result.group && !result.error) {
        qWarning().noquote() << u"saveAddonGroup: unexpected error: "_s + unexpected + u'\n' + stackTrace();
        result.error = trKey(u"products.error.unexpected"_s);
    }
    co_return result;
}

AddonGroupFormActions AddonGroupsController::addonGroupFormActions()
{
    AddonGroupFormActions actions;
    actions.context = this;
    // The lambda holds a plain pointer, so it must not be called once this controller is gone.
    actions.save
        = [groups = this](AddonGroupInput input) { return groups->saveAddonGroup(std::move(input)); };
    return actions;
}

QCoro::Task<> AddonGroupsController::setAddonGroupActive(AddonGroup group, bool active)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    // The confirmation can stay open for long, and `m_addons` is read after it, hence the check
    // before going on.
    QPointer<AddonGroupsController> self(this);
    if (!active) {
        const bool confirmed = co_await confirmProductsDanger(trKey(u"products.addonsTab.deactivateTitle"_s),
            trWithName(u"products.addonsTab.deactivateMessage"_s, group.name));
        if (!confirmed || !stillAlive(self)) {
            co_return;
        }
    }
    const bool done = co_await guard(
        this,
        [repository = m_addons, id = group.id, active] {
            requireProductsManager();
            return repository.setGroupActive(id, active);
        },
        trKey(u"products.error.addonGroupStatus"_s));
    if (done) {
        notifySuccess(trKey(u"products.addons.notifyTitle"_s),
            trWithName(
                active ? u"products.addons.notify.restored"_s : u"products.addons.notify.deactivated"_s,
                group.name));
    }
}

QCoro::Task<std::optional<ProductAddonGroups>> AddonGroupsController::loadProductAddonGroups(
    std::optional<QString> productId)
{
    co_return co_await guard(
        this,
        [db = &m_addons.db(), productId] {
            return db->run([productId](Connection& c) { return readProductAddonGroups(c, productId); });
        },
        trKey(u"products.error.addonGroups"_s));
}

} // namespace zavod

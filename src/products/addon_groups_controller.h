#pragma once

#include "core/paged_loader.h"
#include "products/addon_group.h"
#include "products/addon_group_form_actions.h"
#include "products/addon_repository.h"
#include "products/product_addon_links.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// One page of add-on groups with the number of products linked to each.
struct AddonGroupsPage {
    QList<AddonGroup> items;
    int total = 0;
    int page = 1;
    QHash<QString, int> linkCounts;
};

// The add-on groups tab of the products screen: its page with search and inactive groups, the
// group writes, and the groups the product form offers and links. Owned by the screen's
// ProductsController, which reloads it on change events. UI thread only.
class AddonGroupsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kAddonGroupPageSize = 50;
    // The product form offers at most this many groups.
    static constexpr int kFormAddonGroupLimit = 200;

    explicit AddonGroupsController(QObject* parent = nullptr);

    QProperty<QList<AddonGroup>> addonGroups;
    QProperty<int> addonGroupsTotal{0};
    QProperty<int> addonGroupsPage{1};
    QProperty<QString> addonGroupsSearch;
    QProperty<bool> addonGroupsShowInactive{false};
    QProperty<bool> addonGroupsBusy{false};
    QProperty<QHash<QString, int>> addonGroupLinkCounts;

    // A page past the end loads the last page instead; only the newest load writes the list, and
    // a failure keeps what is shown.
    QCoro::Task<> loadAddonGroups(int pageNumber);
    // Drops the loads still under way: they write nothing when they end.
    void invalidateLoads();

    // --- controls; each sets its value, then loads page 1 ---
    QCoro::Task<> searchAddonGroups(QString text);
    QCoro::Task<> setAddonGroupsShowInactive(bool flag);

    // --- actions; each reports its outcome by notification ---
    // Never throws: a refusal of the repository gives its message, anything else "Unexpected
    // error" (logged).
    QCoro::Task<AddonGroupSaveResult> saveAddonGroup(AddonGroupInput input);
    // Deactivating asks first and only a confirmation goes on; reactivating asks nothing.
    QCoro::Task<> setAddonGroupActive(AddonGroup group, bool active);
    // None when the read failed (reported by notification). No product gives no linked groups.
    QCoro::Task<std::optional<ProductAddonGroups>> loadProductAddonGroups(std::optional<QString> productId);

    // What an add-on group form opened from this tab saves through: `saveAddonGroup`.
    AddonGroupFormActions addonGroupFormActions();

private:
    AddonRepository m_addons;
    // Only the newest load writes the page: an older one may end later (it ran past the end).
    PagedLoader<AddonGroupsPage> m_groupPages{kAddonGroupPageSize, &addonGroupsBusy};
};

} // namespace zavod

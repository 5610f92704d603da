#pragma once

#include "core/change_reloader.h"
#include "data/settings_repository.h"
#include "products/addon_groups_controller.h"
#include "products/catalogue_controller.h"
#include "products/categories_controller.h"
#include "products/product_form_actions.h"

#include <QMetaObject>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zavod {

// The products screen: owns the controllers of its three tabs (the catalogue, the categories and
// the add-on groups) and what they share, the store name and the user's permission. Its lists
// follow the change events of products, categories, stock and settings, so no action reloads
// them directly; the barcode scanner feeds the catalogue's search. Created when "/products"
// opens, closed when it leaves. UI thread only.
class ProductsController : public QObject {
    Q_OBJECT
public:
    explicit ProductsController(QObject* parent = nullptr);
    ~ProductsController() override;

    // Follows the change events and the scanner, reads the route argument "expiryFilter"
    // ("expired", "soon" or "expiringSoon"; anything else is all dates), and starts the loads.
    void open(QVariantMap routeArguments = {});
    // Cancels both subscriptions; loads still under way are dropped when they end.
    void close();

    CatalogueController& catalogue() { return m_catalogue; }
    const CatalogueController& catalogue() const { return m_catalogue; }
    CategoriesController& categories() { return m_categories; }
    const CategoriesController& categories() const { return m_categories; }
    AddonGroupsController& addonGroups() { return m_addonGroups; }
    const AddonGroupsController& addonGroups() const { return m_addonGroups; }

    // What a product form opened from this screen loads and saves through: the add-on groups of
    // the add-on groups tab, the variations and the save of the catalogue.
    ProductFormActions productFormActions();

    QProperty<QString> storeName;
    // Whether the signed-in user manages products, following the session.
    QProperty<bool> canManageProducts{false};

    // Fails silently and keeps the previous name ("" before any).
    QCoro::Task<> loadStoreName();
    // One after the other: window, catalogue page, counts, categories, store name, add-on groups.
    QCoro::Task<> reloadAll();

private:
    QCoro::Task<> reloadAfterChange();

    SettingsRepository m_settings;
    ChangeReloader m_changes;
    QMetaObject::Connection m_scanner;
    // Before the catalogue, which names its rows' categories from it.
    CategoriesController m_categories;
    CatalogueController m_catalogue{m_categories};
    AddonGroupsController m_addonGroups;
};

} // namespace zavod

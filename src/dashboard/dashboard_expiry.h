#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "data/settings_repository.h"
#include "products/expiry.h"
#include "products/product.h"
#include "products/product_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zavod {

// The dashboard's expiry values: the warning window, the first expired and expiring products
// with their totals, and the once-per-sign-in alert request; and the change of the window. Owned
// by the dashboard page, which loads it with the rest of its figures. UI thread only.
class DashboardExpiry : public QObject {
    Q_OBJECT
public:
    static inline const QString kWindowSetting = QStringLiteral("expiry_warning_days");

    explicit DashboardExpiry(QObject* parent = nullptr);
    ~DashboardExpiry() override;

    // For a page that has no controller of its own to reload it: follows the products, stock and
    // settings changes and starts the first load.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<int> expiryWarningDays{kDefaultExpiryWarningDays};
    QProperty<int> expiredCount{0};
    QProperty<int> expiringCount{0};
    QProperty<QList<Product>> expiredProducts;
    QProperty<QList<Product>> expiringProducts;
    // Raised by the first load that finds expired or expiring products in retail mode for a
    // sign-in not alerted before; whoever shows the alert clears it first.
    QProperty<bool> expiryAlertRequested{false};
    // Whether the signed-in user manages products, following the session.
    QProperty<bool> canManageProducts{false};

    // True until a load has run the alert check.
    bool expiryCheckPending() const { return m_expiryCheckPending; }

    // Reads the window (a failed read keeps the one held), then the expired and expiring lists;
    // on the first load also decides on the alert. Failures of the lists reach the caller.
    QCoro::Task<> loadExpiry();
    // Stores `days` as the window and reloads the lists; says why when it refuses or fails, and
    // confirms when it saved. True when saved.
    QCoro::Task<bool> saveExpiryWarningDays(int days);

private:
    QCoro::Task<> storeWindow(int days);
    // Retail mode, something to show and a sign-in not alerted before.
    void checkAlert();

    SettingsRepository m_settings;
    ProductRepository m_products;
    ChangeReloader m_changes;
    LoadSequence m_loads;
    bool m_expiryCheckPending = true;
};

// The route argument the products screen reads for `filter`: "expired", "soon" or "all".
QString expiryFilterArgument(ExpiryFilter filter);
// Opens "/products" filtered by `filter`; nothing when it is already the current screen or no
// router is registered.
void openProductsWithExpiryFilter(ExpiryFilter filter);

} // namespace zavod

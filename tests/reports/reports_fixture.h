#pragma once

#include "stats_fixture.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod::test {

// A stock item as the stock_items view lists it: a product without variants or one variant.
struct FixtureItem {
    QString productId;
    std::optional<QString> variantId;
    QString productName;
    std::optional<QString> variantName;
    std::optional<QString> barcode;
    std::optional<QString> categoryId;
    double stock = 0;
    QString unit = QStringLiteral("pcs");
    qint64 cost = 0;
    qint64 price = 0;
    bool active = true;
};
struct FixtureMovement {
    QString productId;
    std::optional<QString> variantId;
    QString type;
    double qty = 0;
    QDateTime at;
};
// A supplier (balance) or a customer (credit balance and limit).
struct FixtureParty {
    QString id;
    QString name;
    std::optional<QString> phone;
    qint64 balance = 0;
    qint64 limit = 0;
    bool active = true;
};
struct FixturePurchase {
    QString id;
    std::optional<QString> supplierId; // nothing: a walk-in purchase
    QString status;
    qint64 total = 0;
    QDateTime at;
};

// Everything the report queries read, kept in memory for the plain-loop computations.
struct ReportsHistory {
    ShopHistory shop;
    QList<FixtureItem> items;
    QHash<QString, std::optional<QString>> productCategory; // product id → its present category
    QHash<QString, QString> categoryNames;
    QHash<QString, QString> expenseCategoryNames;
    QList<FixtureMovement> movements;
    QList<FixtureParty> suppliers;
    QList<FixtureParty> customers;
    QList<FixturePurchase> purchases;
    QHash<QString, std::optional<QString>> userNames; // user id → the name a report shows
};

// The sales statistics' database with the rest of the shop written straight into the tables:
// categories, stock items, movements, suppliers and their purchases, customers, cashiers and
// expense categories.
class ReportsTest : public SalesStatsTest {
public:
    // A deterministic shop of about two months ending on `lastDay`: sales in every status by
    // four cashiers (one stored without a full name, one whose row is gone), some to customers,
    // returns on later days, variants, products in three categories and none, stock above, at
    // and below zero, movements of all eight types, received, cancelled and walk-in purchases,
    // active and inactive suppliers, customers and expenses (one category deactivated), and rows
    // a minute either side of local midnight at a month's end and at `lastDay`'s end.
    ReportsHistory generateShop(const QDate& lastDay, unsigned seed);
    void writeShop(const ReportsHistory& history);

    // Rows for tests of one rule; each writes at once and returns the new id.
    QString addCategory(const QString& name);
    QString addItem(const FixtureItem& item); // a product; the item's productId is ignored
    QString addItemVariant(const QString& productId, const FixtureItem& item);
    void addMovement(const FixtureMovement& movement);
    QString addSupplier(const FixtureParty& supplier);
    QString addCustomer(const FixtureParty& customer);
    void addPurchase(const FixturePurchase& purchase);
    QString addCashier(const QString& username, const QString& fullName);
    // Deletes the user row and leaves the rows that name it, as only a file written without
    // the foreign key checks holds them.
    void dropUser(const QString& id);

private:
    int m_serial = 0;
    QString nextKey(const QString& prefix);
};

} // namespace zavod::test

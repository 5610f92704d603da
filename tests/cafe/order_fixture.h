#pragma once

#include "cafe/order_repository.h"
#include "cafe_fixture.h"
#include "sales/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod::test {

// A product as the order tests sell it.
struct TestProduct {
    QString id;
    QString name;
    qint64 price = 0;
};

// The café fixture with products, variants and add-on groups written straight into their tables,
// and the order store.
class OrderTest : public CafeTest {
public:
    void SetUp() override;

    TestProduct addProduct(const QString& name, qint64 price, bool active = true);
    // A variant of `product`, which from then on has variants. Returns its id.
    QString addVariant(const TestProduct& product, const QString& name, qint64 price, bool active = true,
        const std::optional<QString>& barcode = std::nullopt);
    // A group linked to `product` (after its other groups), with add-ons of the given names and
    // prices in that order. Returns the add-on ids.
    QStringList addAddonGroup(const TestProduct& product, const QString& name, int minSelect, int maxSelect,
        const QList<std::pair<QString, qint64>>& addons);
    void setAddonActive(const QString& addonId, bool active);

    static CartLine line(const TestProduct& product, double qty, qint64 discount = 0,
        const std::optional<QString>& notes = std::nullopt);

    // The signed-in till user (none is signed in: "POS") and a waiter's phone.
    static Actor user();
    static Actor waiterActor(const Waiter& waiter);

    // A dine-in order on a new table with the given lines, by the till.
    Order openTable(const QString& tableName, const QList<CartLine>& lines = {});
    QString orderStatus(const QString& orderId);
    // Every row of the order and line tables, the audit count and the events so far: what a
    // refused write must leave as it was.
    struct Snapshot {
        ValueRows orders;
        ValueRows items;
        int audits = 0;
        qsizetype events = 0;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot();

    OrderRepository orders;
    TestProduct cola;
    TestProduct tea;
};

} // namespace zavod::test

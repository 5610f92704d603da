/*
 * Builds the data of a test shop and writes it into the database, either as single rows for tests
 * of one rule or as a seeded history of about two months that also stays in memory for comparison.
 * The row helpers at the top turn fixture structs into column values for both ways. generateShop
 * fills a ReportsHistory but already inserts three cashiers; writeShop then inserts the rest, so
 * both run on one test object, in that order. Rows that others refer to go in first, and a user
 * who has to be missing is deleted last.
 */
#include "reports_fixture.h"

#include "core/clock.h"
#include "data/connection.h"

#include <QVariant>

#include <random>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Keeps a missing value apart from an empty one: nothing becomes an invalid QVariant, which Qt SQL
// binds as NULL, while a present string is passed on as it is.
QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The id comes separately because addItem makes a new one while writeShop passes the item's own.
// The name is the product's even when the item describes a variant, which lets writeShop build a
// parent row from a variant.
QVariantMap productRow(const QString& id, const FixtureItem& item, bool hasVariants, const QString& now)
{
    return {{u"id"_s, id}, {u"name"_s, item.productName}, {u"barcode"_s, orNull(item.barcode)},
        {u"category_id"_s, orNull(item.categoryId)}, {u"cost_price"_s, item.cost},
        {u"sale_price"_s, item.price}, {u"stock_qty"_s, item.stock}, {u"unit"_s, item.unit},
        {u"is_active"_s, item.active ? 1 : 0}, {u"has_variants"_s, hasVariants ? 1 : 0},
        {u"created_at"_s, now}, {u"updated_at"_s, now}};
}

// Product name, unit and category are not in this row; they stay on the product that product_id
// names, so that product is written first.
QVariantMap variantRow(const QString& id, const FixtureItem& item, const QString& now)
{
    return {{u"id"_s, id}, {u"product_id"_s, item.productId},
        {u"name"_s, item.variantName.value_or(QString())}, {u"option_values_json"_s, u"{}"_s},
        {u"barcode"_s, orNull(item.barcode)}, {u"cost_price"_s, item.cost}, {u"sale_price"_s, item.price},
        {u"stock_qty"_s, item.stock}, {u"is_active"_s, item.active ? 1 : 0}, {u"created_at"_s, now},
        {u"updated_at"_s, now}};
}

// stock_after is 0 in each row whatever the quantity, so no running stock can be read from these
// movements.
QVariantMap movementRow(const QString& id, const FixtureMovement& m)
{
    const QString at = dateParam(m.at);
    return {{u"id"_s, id}, {u"product_id"_s, m.productId}, {u"variant_id"_s, orNull(m.variantId)},
        {u"type"_s, m.type}, {u"qty"_s, m.qty}, {u"stock_after"_s, 0}, {u"created_at"_s, at}};
}

// A party's limit is dropped here; customerRow is the helper that stores it.
QVariantMap supplierRow(const FixtureParty& s, const QString& now)
{
    return {{u"id"_s, s.id}, {u"name"_s, s.name}, {u"phone"_s, orNull(s.phone)}, {u"balance"_s, s.balance},
        {u"is_active"_s, s.active ? 1 : 0}, {u"created_at"_s, now}, {u"updated_at"_s, now}};
}

QVariantMap customerRow(const FixtureParty& c, const QString& now)
{
    return {{u"id"_s, c.id}, {u"name"_s, c.name}, {u"phone"_s, orNull(c.phone)},
        {u"credit_balance"_s, c.balance}, {u"credit_limit"_s, c.limit}, {u"is_active"_s, c.active ? 1 : 0},
        {u"created_at"_s, now}, {u"updated_at"_s, now}};
}

// The purchase number is built from the id and is as unique as the id: pur-r0012 gives
// PUR-pur-r0012. One moment fills all three time columns, for a cancelled purchase too.
QVariantMap purchaseRow(const FixturePurchase& p, const QString& userId)
{
    const QString at = dateParam(p.at);
    return {{u"id"_s, p.id}, {u"purchase_no"_s, u"PUR-"_s + p.id}, {u"supplier_id"_s, orNull(p.supplierId)},
        {u"user_id"_s, userId}, {u"status"_s, p.status}, {u"subtotal"_s, p.total}, {u"total"_s, p.total},
        {u"received_at"_s, at}, {u"created_at"_s, at}, {u"updated_at"_s, at}};
}

} // namespace

// One counter serves all prefixes, so a number is not used twice by one test object: cat-r0001 may
// be followed by prod-r0002. Padding keeps ids in text order up to 9999; after that they grow a
// digit and stay unique, but sort differently.
QString ReportsTest::nextKey(const QString& prefix)
{
    return prefix + u"-r"_s + QString::number(++m_serial).rightJustified(4, u'0');
}

QString ReportsTest::addCategory(const QString& name)
{
    const QString id = nextKey(u"cat"_s);
    const QString now = nowIso();
    await(DatabaseService::instance().run([=](Connection& c) {
        c.insert(u"categories"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
    return id;
}

// Writes a product without variants, so the item's variantId and variantName are ignored. Its
// stock goes in as given, with no movement to account for it.
QString ReportsTest::addItem(const FixtureItem& item)
{
    const QString id = nextKey(u"prod"_s);
    const QVariantMap row = productRow(id, item, false, nowIso());
    await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"products"_s, row); }));
    return id;
}

QString ReportsTest::addItemVariant(const QString& productId, const FixtureItem& item)
{
    const QString id = nextKey(u"var"_s);
    FixtureItem variant = item;
    variant.productId = productId;
    const QVariantMap row = variantRow(id, variant, nowIso());
    await(DatabaseService::instance().run([row, productId](Connection& c) {
        // addItem stores has_variants as 0, so the first variant has to raise it; for further
        // variants the update changes nothing.
        c.execute(u"UPDATE products SET has_variants = 1 WHERE id = ?"_s, {productId});
        c.insert(u"product_variants"_s, row);
    }));
    return id;
}

// Only the movement is written. The stock of the product or variant stays as it was, so a test
// that needs the two to agree sets the stock itself.
void ReportsTest::addMovement(const FixtureMovement& movement)
{
    const QVariantMap row = movementRow(nextKey(u"mov"_s), movement);
    await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"stock_movements"_s, row); }));
}

QString ReportsTest::addSupplier(const FixtureParty& supplier)
{
    FixtureParty s = supplier;
    // An id set by the caller is replaced here, so only the returned one can link purchases to
    // this supplier.
    s.id = nextKey(u"sup"_s);
    const QVariantMap row = supplierRow(s, nowIso());
    await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"suppliers"_s, row); }));
    return s.id;
}

QString ReportsTest::addCustomer(const FixtureParty& customer)
{
    FixtureParty c = customer;
    c.id = nextKey(u"cust"_s);
    const QVariantMap row = customerRow(c, nowIso());
    await(DatabaseService::instance().run([row](Connection& db) { db.insert(u"customers"_s, row); }));
    return c.id;
}

// supplierId is written as given: take it from addSupplier, or leave it out for a walk-in
// purchase. The row is entered under the fixture's own user, and the new id is not returned.
void ReportsTest::addPurchase(const FixturePurchase& purchase)
{
    FixturePurchase p = purchase;
    p.id = nextKey(u"pur"_s);
    const QVariantMap row = purchaseRow(p, userId);
    await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"purchases"_s, row); }));
}

QString ReportsTest::addCashier(const QString& username, const QString& fullName)
{
    const User user = insertRawUser(username, UserRole::cashier);
    // Accounts may be stored with an empty full name; a NULL one the table refuses.
    await(DatabaseService::instance().run([id = user.id, fullName](Connection& c) {
        // A null QString, like the one generateShop passes for dan, may be bound as NULL; COALESCE
        // stores it as an empty string.
        c.execute(u"UPDATE users SET full_name = COALESCE(?, '') WHERE id = ?"_s, {fullName, id});
    }));
    return user.id;
}

void ReportsTest::dropUser(const QString& id)
{
    await(DatabaseService::instance().run([id](Connection& c) {
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.execute(u"DELETE FROM users WHERE id = ?"_s, {id});
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));
}

// The fixed tables give the cases that must exist for any seed; pick chooses the rest. Each pick
// uses up one random number, so adding, removing or moving a call changes everything drawn after
// it for the same seed.
ReportsHistory ReportsTest::generateShop(const QDate& lastDay, unsigned seed)
{
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and n must be above zero. The standard fixes the numbers std::mt19937
    // produces for a seed, which it does not do for its distributions, hence the plain remainder.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ReportsHistory h;

    // Categories: three of products, the fixture's expense category and two more, one of them
    // deactivated.
    const QStringList categoryNames{u"Drinks"_s, u"Food"_s, u"Snacks"_s};
    QStringList categories;
    for (const QString& name : categoryNames) {
        categories << nextKey(u"cat"_s);
        h.categoryNames.insert(categories.last(), name);
    }
    // This category belongs to the base fixture. writeShop recognises it by the name given here
    // and does not insert it again, so the two texts must stay equal.
    h.expenseCategoryNames.insert(categoryId, u"Test costs"_s);
    const QString rent = nextKey(u"expcat"_s);
    const QString closed = nextKey(u"expcat"_s);
    h.expenseCategoryNames.insert(rent, u"Rent"_s);
    h.expenseCategoryNames.insert(closed, u"Old supplies"_s);

    // Products without variants: stock above, at and below zero, one inactive, one without a
    // category, barcodes on some.
    struct Plain {
        const char16_t* name;
        qint64 cost;
        double stock;
        int category; // -1: none
        bool active;
        const char16_t* unit;
    };
    // The order matters: these become items 0 to 7, and code further down picks the apple juice
    // and the bread by index.
    const Plain plains[] = {
        {u"Apple juice", 333, 12, 0, true, u"pcs"},
        {u"Bread", 125, 0, 1, true, u"pcs"},
        {u"Cheese", 999, 2.5, 1, true, u"kg"},
        {u"Dates", 47, -2, 2, true, u"kg"},
        {u"Eggs", 250, 30, -1, true, u"pcs"},
        {u"Flour", 1001, 7, 1, false, u"kg"},
        {u"Grapes", 77, 0.75, 2, true, u"kg"},
        {u"Honey", 0, 4, -1, true, u"pcs"},
    };
    // Inactive items are listed as well, so a sale may contain something that has since been
    // deactivated.
    QList<int> sellable; // indexes into h.items
    for (const Plain& p : plains) {
        FixtureItem item;
        item.productId = nextKey(u"prod"_s);
        item.productName = QString::fromUtf16(p.name);
        // The item's index makes the barcode unique: item 3 gets 4003. Variants start with 500
        // instead, so the two groups cannot meet.
        item.barcode = pick(2) == 0 ? std::optional<QString>(u"400"_s + QString::number(h.items.size()))
                                    : std::nullopt;
        item.categoryId = p.category < 0 ? std::nullopt : std::optional<QString>(categories.at(p.category));
        item.stock = p.stock;
        item.unit = QString::fromUtf16(p.unit);
        item.cost = p.cost;
        // The price stays above the cost even for the item that costs nothing: 333 gives 676, and
        // 0 gives 10.
        item.price = p.cost * 2 + 10;
        item.active = p.active;
        h.productCategory.insert(item.productId, item.categoryId);
        sellable << static_cast<int>(h.items.size());
        h.items << item;
    }
    // A product with variants, one of them dropped, and one whose variants are all out of stock.
    struct Variant {
        int product;
        const char16_t* name;
        qint64 cost;
        double stock;
        bool active;
    };
    // These two products get no entry of their own in the items, only their variants do; writeShop
    // makes their product rows from the first variant it meets.
    const QString shirt = nextKey(u"prod"_s);
    const QString mugs = nextKey(u"prod"_s);
    h.productCategory.insert(shirt, categories.at(0));
    h.productCategory.insert(mugs, std::nullopt);
    const Variant variants[] = {
        {0, u"Small", 410, 3, true},
        {0, u"Large", 520, 9, true},
        {0, u"Medium", 480, 5, false},
        {1, u"Blue", 150, 0, true},
        {1, u"Red", 150, -1, true},
    };
    for (const Variant& v : variants) {
        FixtureItem item;
        item.productId = v.product == 0 ? shirt : mugs;
        item.variantId = nextKey(u"var"_s);
        item.productName = v.product == 0 ? u"Shirt"_s : u"Mug"_s;
        item.variantName = QString::fromUtf16(v.name);
        item.barcode = u"500"_s + QString::number(h.items.size());
        item.categoryId = h.productCategory.value(item.productId);
        item.stock = v.stock;
        item.cost = v.cost;
        item.price = v.cost + 300;
        item.active = v.active;
        sellable << static_cast<int>(h.items.size());
        h.items << item;
    }

    // Cashiers: the owner, one with a full name, one stored without, one whose row will be gone.
    h.userNames.insert(userId, u"Administrator"_s);
    const QString cara = addCashier(u"cara"_s, u"Cara Diaz"_s);
    // Stored without a full name, so the name expected in reports is the username, as entered in
    // userNames below.
    const QString dan = addCashier(u"dan"_s, QString());
    const QString ghost = addCashier(u"ghost"_s, u"Gone Away"_s);
    h.userNames.insert(cara, u"Cara Diaz"_s);
    h.userNames.insert(dan, u"dan"_s);
    // No name marks a user whose row writeShop deletes. The row has to exist until then, because
    // sales are written under this id.
    h.userNames.insert(ghost, std::nullopt);
    const QStringList cashiers{userId, cara, dan, ghost};

    // Customers and suppliers with balances above, at and below zero, active or not.
    const std::pair<qint64, bool> balances[]
        = {{5000, true}, {0, true}, {-300, true}, {1200, false}, {800, true}, {0, true}, {2500, true}};
    const QStringList partyNames{
        u"Atlas"_s, u"Beacon"_s, u"Cobalt"_s, u"Delta"_s, u"Ember"_s, u"Fable"_s, u"Granite"_s};
    for (int i = 0; i < static_cast<int>(std::size(balances)); ++i) {
        const auto [balance, active] = balances[i];
        const std::optional<QString> phone
            = i % 3 == 0 ? std::nullopt : std::optional<QString>(u"555-01"_s + QString::number(i));
        // Suppliers and customers share names, phones and active flags by index, but a customer's
        // balance is half the supplier's: 5000 becomes 2500, and -300 becomes -150.
        h.suppliers << FixtureParty{
            nextKey(u"sup"_s), partyNames.at(i) + u" Trading"_s, phone, balance, 0, active};
        h.customers << FixtureParty{
            nextKey(u"cust"_s), partyNames.at(i) + u" Family"_s, phone, balance / 2, 10000 + i, active};
    }

    // Repeating completed gives it three chances in seven; each other status has one.
    const QStringList statuses{u"completed"_s, u"completed"_s, u"completed"_s, u"cancelled"_s, u"held"_s,
        u"partially_returned"_s, u"returned"_s};
    const double quantities[] = {1, 2, 0.5, 1.5, 3, 0.25};
    const QStringList types{u"in"_s, u"out"_s, u"transfer"_s, u"adjustment"_s, u"damage"_s, u"sale"_s,
        u"purchase"_s, u"return"_s};

    // Adds a sale of one to three lines. Items are drawn independently, so the same one can appear
    // on two lines of a sale.
    auto addSale = [&](const QDateTime& at) {
        QList<FixtureLine> lines;
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            const FixtureItem& item = h.items.at(sellable.at(pick(static_cast<int>(sellable.size()))));
            // The price is drawn from 200 to 1643 regardless of the item's own price, while the
            // cost is the item's, so a line can sell at a loss.
            FixtureLine l = line(item.productId, quantities[pick(6)], 200 + 37 * pick(40), item.cost);
            l.variantId = item.variantId;
            lines << l;
        }
        const QString status = statuses.at(pick(static_cast<int>(statuses.size())));
        FixtureSale s = sale(at, status, lines);
        s.userId = cashiers.at(pick(4));
        if (pick(2) == 0) {
            s.customerId = h.customers.at(pick(static_cast<int>(h.customers.size()))).id;
        }
        h.shop.sales << s;
        if (status == u"partially_returned" || status == u"returned") {
            QList<std::pair<int, double>> back;
            for (int i = 0; i < s.lines.size(); ++i) {
                // A full return takes back each line whole; a partial one takes half of the first
                // line only, so 0.5 sold gives 0.25 back.
                if (status == u"returned" || i == 0) {
                    back << std::pair<int, double>{
                        i, status == u"returned" ? s.lines.at(i).qty : s.lines.at(i).qty / 2};
                }
            }
            // The refund follows 0 to 143 whole hours after the sale, so it can fall on the same
            // day, in the next month or after lastDay.
            h.shop.returns << refund(s, at.addSecs(3600LL * pick(6 * 24)), u"cash"_s, back);
        }
    };
    auto addMove = [&](const QDateTime& at, const QString& type) {
        const FixtureItem& item = h.items.at(pick(static_cast<int>(h.items.size())));
        // The sign follows the type: sale, out and damage take stock away, in, purchase and return
        // add it, and transfer and adjustment go either way. The item's stock field is not
        // touched.
        const double qty = (type == u"sale" || type == u"out" || type == u"damage") ? -quantities[pick(6)]
            : (type == u"in" || type == u"purchase" || type == u"return")
            ? quantities[pick(6)]
            : quantities[pick(6)] * (pick(2) == 0 ? 1 : -1);
        h.movements << FixtureMovement{item.productId, item.variantId, type, qty, at};
    };
    auto addPurchaseRow = [&](const QDateTime& at) {
        // One value more than there are suppliers: with seven, a draw of 7 means a walk-in
        // purchase and 0 to 6 name a supplier.
        const int who = pick(static_cast<int>(h.suppliers.size()) + 1);
        const std::optional<QString> supplier
            = who == h.suppliers.size() ? std::nullopt : std::optional<QString>(h.suppliers.at(who).id);
        h.purchases << FixturePurchase{nextKey(u"pur"_s), supplier,
            pick(4) == 0 ? u"cancelled"_s : u"received"_s, 1000 + 250 * pick(20), at};
    };
    const QStringList expenseCategories{categoryId, rent, closed};
    auto addExpense = [&](const QDateTime& at) {
        h.shop.expenses << FixtureExpense{
            100 + 10 * pick(50), at, pick(5) != 0, expenseCategories.at(pick(3))};
    };

    // Both ends are included, so the loop covers 61 days.
    const QDate firstDay = lastDay.addDays(-60);
    for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
        // The count is drawn once, when the loop starts, and gives 0 to 3 sales for the day.
        for (int i = pick(4); i > 0; --i) {
            addSale(localAt(day, QTime(8 + pick(14), pick(60), pick(60))));
        }
        for (int i = pick(4); i > 0; --i) {
            addMove(localAt(day, QTime(pick(24), pick(60))), types.at(pick(8)));
        }
        if (pick(3) == 0) {
            addPurchaseRow(localAt(day, QTime(7 + pick(12), pick(60))));
        }
        if (pick(2) == 0) {
            addExpense(localAt(day, QTime(9 + pick(10), 0)));
        }
    }
    // Makes sure that each of the eight types occurs on lastDay, whatever the seed has drawn.
    for (const QString& type : types) {
        addMove(localAt(lastDay, QTime(12, 0)), type);
    }
    // A minute either side of local midnight at the end of the month before `lastDay`'s and at
    // the end of `lastDay`.
    const QDate monthEnd = QDate(lastDay.year(), lastDay.month(), 1).addDays(-1);
    // For a lastDay of 15 May the moments are 30 April 23:59, 1 May 00:01, 15 May 23:59 and 16 May
    // 00:01. The last one lies outside a period that ends on lastDay.
    for (const QDate& day : {monthEnd, lastDay}) {
        for (const QDateTime& at : {localAt(day, QTime(23, 59)), localAt(day.addDays(1), QTime(0, 1))}) {
            addSale(at);
            addMove(at, types.at(pick(8)));
            addPurchaseRow(at);
            addExpense(at);
        }
    }
    // The last sale of two items: 61 days and one day before `lastDay`.
    h.movements << FixtureMovement{
        h.items.at(0).productId, std::nullopt, u"sale"_s, -1, localAt(lastDay.addDays(-61), QTime(10, 0))};
    // Index 9 is the large shirt: the plain products take 0 to 7 and the variants start at 8.
    // Adding a plain product shifts this.
    h.movements << FixtureMovement{h.items.at(9).productId, h.items.at(9).variantId, u"sale"_s, -1,
        localAt(lastDay.addDays(-1), QTime(10, 0))};

    // The bread has moved from food to snacks since it sold.
    h.items[1].categoryId = categories.at(2);
    // Both places must change together: writeShop stores the category held by the item, while
    // productCategory is the copy kept for computations in memory.
    h.productCategory.insert(h.items.at(1).productId, categories.at(2));
    return h;
}

// Expects a history from generateShop on this same object, since the cashiers are already in the
// database and are not inserted here.
void ReportsTest::writeShop(const ReportsHistory& history)
{
    const QString now = nowIso();
    // A member cannot be captured by name; with this copy the lambda needs no access to the test
    // object.
    const QString user = userId;
    await(DatabaseService::instance().transaction([history, now, user](Connection& tx) {
        for (auto it = history.categoryNames.begin(); it != history.categoryNames.end(); ++it) {
            tx.insert(u"categories"_s,
                {{u"id"_s, it.key()}, {u"name"_s, it.value()}, {u"created_at"_s, now},
                    {u"updated_at"_s, now}});
        }
        for (auto it = history.expenseCategoryNames.begin(); it != history.expenseCategoryNames.end(); ++it) {
            if (it.value() != u"Test costs") {
                tx.insert(u"expense_categories"_s,
                    {{u"id"_s, it.key()}, {u"name"_s, it.value()},
                        {u"is_active"_s, it.value() == u"Old supplies" ? 0 : 1}, {u"created_at"_s, now},
                        {u"updated_at"_s, now}});
            }
        }
        // Remembers which products with variants are already written, so that five variants of two
        // products give two product rows.
        QHash<QString, FixtureItem> parents;
        for (const FixtureItem& item : history.items) {
            if (!item.variantId) {
                tx.insert(u"products"_s, productRow(item.productId, item, false, now));
            } else if (!parents.contains(item.productId)) {
                // The parent copies the first variant's cost and price, so the shirt gets 410 and
                // 710 from Small. Barcode and stock are cleared because they belong to the
                // variants, and the product stays active even if that variant is not.
                FixtureItem parent = item;
                parent.barcode = std::nullopt;
                parent.stock = 0;
                parent.active = true;
                parents.insert(item.productId, parent);
                tx.insert(u"products"_s, productRow(item.productId, parent, true, now));
            }
        }
        // A second pass, so that each product row exists before a variant refers to it.
        for (const FixtureItem& item : history.items) {
            if (item.variantId) {
                tx.insert(u"product_variants"_s, variantRow(*item.variantId, item, now));
            }
        }
        // These ids run mov-1, mov-2 and so on, without the r that nextKey adds, so they do not
        // clash with rows from addMovement.
        int movement = 0;
        for (const FixtureMovement& m : history.movements) {
            tx.insert(u"stock_movements"_s, movementRow(u"mov-"_s + QString::number(++movement), m));
        }
        for (const FixtureParty& s : history.suppliers) {
            tx.insert(u"suppliers"_s, supplierRow(s, now));
        }
        for (const FixtureParty& c : history.customers) {
            tx.insert(u"customers"_s, customerRow(c, now));
        }
        for (const FixturePurchase& p : history.purchases) {
            tx.insert(u"purchases"_s, purchaseRow(p, user));
        }
    }));
    // Sales come after the transaction because they name the items and customers it has stored.
    write(history.shop);
    // Has to come last: once a user is gone, writing a sale under that id would break the foreign
    // key.
    for (auto it = history.userNames.begin(); it != history.userNames.end(); ++it) {
        if (!it.value()) {
            dropUser(it.key());
        }
    }
}

} // namespace zavod::test

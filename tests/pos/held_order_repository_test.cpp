/*
 * Checks how held orders are stored, listed and removed, and that each change leaves one audit
 * entry and one change event. The repository's own hold() and remove() are awaited as complete
 * operations, while the static ones take an open transaction, an actor and a time, so that they
 * can be part of a larger change. The cart travels as JSON text inside the row. Results are read
 * back both through the repository and with plain SQL, so that a fault shared by writing and
 * reading would still show.
 */
#include "core/errors.h"
#include "data/database_service.h"
#include "pos/held_order.h"
#include "pos/held_order_repository.h"
#include "support/users_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Sets only what a line needs. The JSON test relies on the remaining fields keeping their
// defaults, such as the unit "pcs" and the empty add-ons.
CartLine teaLine()
{
    CartLine line;
    line.productId = u"prod-tea"_s;
    line.name = u"Tea"_s;
    line.unitPrice = 250;
    line.costPrice = 100;
    line.qty = 2;
    return line;
}

// The opposite of the tea: optional fields filled, a fractional quantity, Arabic letters and
// quotes inside an add-on name, so that a round trip through JSON has something to lose.
CartLine cakeLine()
{
    CartLine line;
    line.productId = u"prod-cake"_s;
    line.name = u"Cake \u0643\u0639\u0643"_s;
    line.barcode = u"2000000000015"_s;
    line.unitPrice = 1200;
    line.costPrice = 700;
    line.qty = 0.5;
    line.discountAmount = 100;
    line.unit = u"kg"_s;
    line.variantId = u"var-1"_s;
    line.variantName = u"Chocolate"_s;
    line.addons = {LineAddon{u"add-1"_s, u"Topping"_s, u"Cream \"double\""_s, 150}};
    line.notes = u"cut in two"_s;
    return line;
}

class HeldOrderRepositoryTest : public test::UsersTest {
protected:
    // Not stored yet. It belongs to the owner and has no customer; a test that needs others
    // changes them before holding.
    HeldOrder draft(const QString& label, const QList<CartLine>& lines = {teaLine()})
    {
        HeldOrder order;
        order.id = newId();
        order.label = label;
        order.userId = owner().id;
        order.cartJson = HeldOrder::cartLinesToJson(lines);
        return order;
    }

    QStringList labels(const QList<HeldOrder>& orders)
    {
        QStringList out;
        for (const HeldOrder& order : orders) {
            out << order.label;
        }
        return out;
    }

    // Reads the columns as stored, past the mapping to HeldOrder. The statement is captured by
    // value, so the job does not depend on the caller's string.
    ValueRows rawRows(const QString& sql)
    {
        return test::await(repo.db().run([sql](Connection& c) { return c.rawQuery(sql); }));
    }

    // Everything a sale or a stock change would touch, as stored.
    QList<ValueRows> stockAndSales()
    {
        // The position in this list matters: the stock test picks out the sales as entry 1.
        return {rawRows(u"SELECT * FROM products ORDER BY id"_s), rawRows(u"SELECT * FROM sales"_s),
            rawRows(u"SELECT * FROM sale_items"_s), rawRows(u"SELECT * FROM sale_payments"_s),
            rawRows(u"SELECT * FROM stock_movements"_s)};
    }

    // Writes the row directly, with just the columns given here, so a held order can name an
    // existing customer.
    void insertCustomer(const QString& id)
    {
        const QString now = nowIso();
        test::await(repo.db().run([id, now](Connection& c) {
            c.insert(u"customers"_s,
                {{u"id"_s, id}, {u"name"_s, u"Mona"_s}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        }));
    }

    HeldOrderRepository repo;
};

TEST_F(HeldOrderRepositoryTest, ListsNewestFirstAndSameInstantHoldsLaterInsertFirst)
{
    EXPECT_TRUE(test::await(repo.list()).isEmpty());

    // Deliberately not in order of time, with three holds at one instant, so neither insertion
    // order nor time alone gives the expected list.
    const struct {
        QString label;
        QString now;
    } holds[] = {
        {u"middle"_s, u"2025-05-01T10:00:00.000Z"_s},
        {u"tie, first in"_s, u"2025-05-01T12:00:00.000Z"_s},
        {u"tie, second in"_s, u"2025-05-01T12:00:00.000Z"_s},
        {u"oldest"_s, u"2025-04-30T23:59:59.999Z"_s},
        {u"tie, third in"_s, u"2025-05-01T12:00:00.000Z"_s},
    };
    QList<HeldOrder> drafts;
    for (const auto& h : holds) {
        drafts << draft(h.label);
    }
    // The static hold() takes the time as an argument, which is the only way here to get equal and
    // past times. The reference to holds is fine because the transaction is awaited before the
    // array goes away.
    test::await(repo.db().transaction([&holds, drafts](Connection& tx) {
        for (qsizetype i = 0; i < drafts.size(); ++i) {
            HeldOrderRepository::hold(tx, drafts[i], Actor{}, holds[i].now);
        }
    }));
    EXPECT_EQ(labels(test::await(repo.list())),
        (QStringList{u"tie, third in"_s, u"tie, second in"_s, u"tie, first in"_s, u"middle"_s, u"oldest"_s}));

    // The test clock starts after those times: holds made now come first, the latest at the top.
    test::await(repo.hold(draft(u"now 1"_s)));
    test::await(repo.hold(draft(u"now 2"_s)));
    const QList<HeldOrder> all = test::await(repo.list());
    // The five holds above and the two just made.
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all[0].label, u"now 2"_s);
    EXPECT_EQ(all[1].label, u"now 1"_s);
}

TEST_F(HeldOrderRepositoryTest, HoldStoresTheRowThenAuditsThenAnnounces)
{
    createUser(u"sara"_s, UserRole::cashier, u"sarapass"_s);
    // The audit entry takes its user from the session, so Sara has to be signed in before the
    // hold.
    const User sara = test::await(session().signInWithPassword(u"sara"_s, u"sarapass"_s));
    insertCustomer(u"cust-1"_s);
    // Counted after the user is created and signed in, so that only the hold can add to it.
    const int auditBefore = auditCount();

    // The blanks around the label must be gone in the returned order, in the row and in the audit
    // text alike.
    HeldOrder order = draft(u"  Table 4 \t"_s);
    order.userId = sara.id;
    order.customerId = u"cust-1"_s;
    const HeldOrder stored = test::await(repo.hold(order));

    EXPECT_EQ(stored.id, order.id);
    EXPECT_EQ(stored.label, u"Table 4"_s);
    EXPECT_EQ(stored.customerId, u"cust-1"_s);
    EXPECT_EQ(stored.userId, sara.id);
    EXPECT_EQ(stored.cartJson, order.cartJson);
    EXPECT_EQ(stored.createdAt.timeSpec(), Qt::UTC);

    const ValueRows rows = rawRows(u"SELECT * FROM held_orders"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"label"_s).toString(), u"Table 4"_s);
    EXPECT_EQ(rows[0].value(u"customer_id"_s).toString(), u"cust-1"_s);
    EXPECT_EQ(rows[0].value(u"user_id"_s).toString(), sara.id);
    // The time returned is the time stored, to the millisecond, so the order compares equal to the
    // one read back below.
    EXPECT_EQ(rows[0].value(u"created_at"_s).toString(), dateParam(stored.createdAt));
    EXPECT_EQ(test::await(repo.list()), QList<HeldOrder>{stored});

    EXPECT_EQ(auditCount(), auditBefore + 1);
    const QList<AuditLogEntry> audit = auditRows(u"held_order.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, u"Order \"Table 4\" held"_s);
    EXPECT_EQ(audit[0].entity, u"held_order"_s);
    EXPECT_EQ(audit[0].entityId, stored.id);
    EXPECT_EQ(audit[0].userId, sara.id);
    EXPECT_EQ(audit[0].username, u"sara"_s);
    // Exactly one event, carrying the same action name as the audit entry and the id of the order.
    EXPECT_EQ(eventsOf(DataDomain::heldOrders),
        (QList<DataChangeEvent>{{DataDomain::heldOrders, u"held_order.create"_s, stored.id}}));
}

TEST_F(HeldOrderRepositoryTest, CartJsonIsStoredAsWrittenAndReadsBackAsTheSameLines)
{
    const QList<CartLine> lines{teaLine(), cakeLine()};
    const QString json = HeldOrder::cartLinesToJson(lines);
    // Fixes the order of the keys and the form of the numbers: a quantity of 2 is written as 2.0,
    // prices as integers. A missing barcode is written as null, whereas missing notes leave out
    // the key.
    ASSERT_TRUE(json.startsWith(u"[{\"product_id\":\"prod-tea\",\"name\":\"Tea\",\"barcode\":null,"
                                "\"unit_price\":250,\"cost_price\":100,\"qty\":2.0,\"tax_rate\":0,"
                                "\"discount_amount\":0,\"unit\":\"pcs\",\"variant_id\":null,"
                                "\"variant_name\":null,\"addons\":[]},{\"product_id\":\"prod-cake\""_s))
        << json.toStdString();

    const HeldOrder stored = test::await(repo.hold(draft(u"Two lines"_s, lines)));
    const ValueRows rows = rawRows(u"SELECT cart_json, typeof(cart_json) AS kind FROM held_orders"_s);
    ASSERT_EQ(rows.size(), 1);
    // SQLite's typeof() shows the kind of the stored value itself, so a cart written as a blob
    // would be noticed.
    EXPECT_EQ(rows[0].value(u"kind"_s).toString(), u"text"_s);
    EXPECT_EQ(rows[0].value(u"cart_json"_s).toString(), json);

    const QList<HeldOrder> listed = test::await(repo.list());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].cartJson, json);
    // The lines are parsed from the stored text and must equal the originals, the escaped quotes
    // and the add-on included.
    EXPECT_EQ(listed[0].cartLines(), lines);
    EXPECT_EQ(listed[0].customerId, std::nullopt);
    EXPECT_EQ(listed[0], stored);
}

TEST_F(HeldOrderRepositoryTest, RemoveDeletesTheRowThenAuditsThenAnnounces)
{
    const HeldOrder kept = test::await(repo.hold(draft(u"kept"_s)));
    const HeldOrder gone = test::await(repo.hold(draft(u"gone"_s)));
    // Drops the events of the two holds, so the list below holds only the removal.
    events.clear();

    test::await(repo.remove(gone.id));

    // Only the named row goes; the other held order is returned unchanged.
    EXPECT_EQ(test::await(repo.list()), QList<HeldOrder>{kept});
    const QList<AuditLogEntry> audit = auditRows(u"held_order.delete"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, u"Held order removed"_s);
    EXPECT_EQ(audit[0].entity, u"held_order"_s);
    EXPECT_EQ(audit[0].entityId, gone.id);
    EXPECT_EQ(eventsOf(DataDomain::heldOrders),
        (QList<DataChangeEvent>{{DataDomain::heldOrders, u"held_order.delete"_s, gone.id}}));
}

TEST_F(HeldOrderRepositoryTest, RemovingAMissingRowThrowsAndAnnouncesNothing)
{
    const HeldOrder kept = test::await(repo.hold(draft(u"kept"_s)));
    test::await(repo.remove(kept.id));
    events.clear();
    const int auditBefore = auditCount();

    // Two ways for a row to be missing: it was removed a moment ago, or it never existed. Both
    // must fail alike.
    for (const QString& id : {kept.id, u"never-held"_s}) {
        try {
            test::await(repo.remove(id));
            // Reached only when remove() did not throw, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "removed " << id.toStdString();
        } catch (const NotFoundException& e) {
            EXPECT_EQ(e.message(), u"Held order "_s + id + u" not found"_s);
        }
    }
    // The failed removal must not leave an audit entry for something that did not happen.
    EXPECT_EQ(auditCount(), auditBefore);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(HeldOrderRepositoryTest, ABlankLabelIsRefusedAndWritesNothing)
{
    const int auditBefore = auditCount();
    // Labels are trimmed before they are checked, so tabs and line breaks count as blank just like
    // an empty text.
    for (const QString& label : {u""_s, u"   "_s, u"\t\n "_s}) {
        EXPECT_THROW(test::await(repo.hold(draft(label))), ValidationException) << label.toStdString();
    }
    EXPECT_TRUE(rawRows(u"SELECT * FROM held_orders"_s).isEmpty());
    EXPECT_EQ(auditCount(), auditBefore);
    EXPECT_TRUE(eventsOf(DataDomain::heldOrders).isEmpty());
}

TEST_F(HeldOrderRepositoryTest, CoresInsideAFailingTransactionLeaveNothing)
{
    const HeldOrder kept = test::await(repo.hold(draft(u"kept"_s)));
    events.clear();
    const int auditBefore = auditCount();
    const HeldOrder extra = draft(u"extra"_s);

    // Both static calls succeed inside the transaction, and the exception after them rolls back
    // the inserted row, the deleted row and their audit entries together.
    EXPECT_THROW(test::await(repo.db().transaction([kept, extra](Connection& tx) {
        HeldOrderRepository::hold(tx, extra, Actor{}, nowIso());
        HeldOrderRepository::remove(tx, kept.id, Actor{}, nowIso());
        throw std::runtime_error("a later step failed");
    })),
        std::runtime_error);

    EXPECT_EQ(test::await(repo.list()), QList<HeldOrder>{kept});
    EXPECT_EQ(auditCount(), auditBefore);
    // No event may go out either: a listener told of a change that was rolled back would look for
    // an order that is not there.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(HeldOrderRepositoryTest, HoldingAndRemovingChangeNoStockAndNoSale)
{
    const QString now = nowIso();
    // Gives the two cart lines real products with 5 in stock, so that a mistaken stock change
    // would have rows to alter.
    test::await(repo.db().run([now](Connection& c) {
        const std::pair<QString, QString> products[]
            = {{u"prod-tea"_s, u"Tea"_s}, {u"prod-cake"_s, u"Cake"_s}};
        for (const auto& [id, name] : products) {
            c.insert(u"products"_s,
                {{u"id"_s, id}, {u"name"_s, name}, {u"sale_price"_s, 250}, {u"stock_qty"_s, 5.0},
                    {u"created_at"_s, now}, {u"updated_at"_s, now}});
        }
    }));
    // Taken after the products are inserted, as the state that both operations have to leave
    // alone.
    const QList<ValueRows> before = stockAndSales();

    const HeldOrder held = test::await(repo.hold(draft(u"stock check"_s, {teaLine(), cakeLine()})));
    EXPECT_EQ(stockAndSales(), before);
    test::await(repo.remove(held.id));
    EXPECT_EQ(stockAndSales(), before);
    // Entry 1 is the sales table. It was empty from the start, so the equal snapshots mean that no
    // sale was written.
    EXPECT_EQ(before[1].size(), 0);
}

TEST_F(HeldOrderRepositoryTest, RecordsReadEveryColumnAndRefuseBrokenRows)
{
    // Builds a row out of literals, without a table, so a test can hand the reader nulls, bad
    // dates or missing columns at will.
    const auto read = [this](const QString& sql) {
        return test::await(repo.db().run([sql](Connection& c) {
            Result result = c.select(sql);
            return result.first<HeldOrder, RecordReader<HeldOrder>>();
        }));
    };
    const std::optional<HeldOrder> order = read(u"SELECT 'h1' AS id, 'Desk' AS label, NULL AS customer_id, "
                                                "'u1' AS user_id, '[]' AS cart_json, "
                                                "'2026-05-01T10:00:00.123Z' AS created_at"_s);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->customerId, std::nullopt);
    EXPECT_EQ(order->createdAt, QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
    // The missing customer keeps its key with a null value, and the time keeps its milliseconds
    // and its Z.
    EXPECT_EQ(order->toRow(),
        (QVariantMap{{u"id"_s, u"h1"_s}, {u"label"_s, u"Desk"_s}, {u"customer_id"_s, QVariant()},
            {u"user_id"_s, u"u1"_s}, {u"cart_json"_s, u"[]"_s},
            {u"created_at"_s, u"2026-05-01T10:00:00.123Z"_s}}));

    // In order: a null label, a null cart, a time that cannot be parsed, and no customer_id
    // column. The customer may be null, as the row above shows, but the column itself has to be
    // there.
    const QString broken[] = {
        u"SELECT 'h1' AS id, NULL AS label, NULL AS customer_id, 'u1' AS user_id, '[]' AS cart_json, "
        "'2026-05-01T10:00:00.000Z' AS created_at"_s,
        u"SELECT 'h1' AS id, 'Desk' AS label, NULL AS customer_id, 'u1' AS user_id, NULL AS cart_json, "
        "'2026-05-01T10:00:00.000Z' AS created_at"_s,
        u"SELECT 'h1' AS id, 'Desk' AS label, NULL AS customer_id, 'u1' AS user_id, '[]' AS cart_json, "
        "'yesterday' AS created_at"_s,
        u"SELECT 'h1' AS id, 'Desk' AS label, 'u1' AS user_id, '[]' AS cart_json, "
        "'2026-05-01T10:00:00.000Z' AS created_at"_s,
    };
    for (const QString& sql : broken) {
        // A broken row has to throw instead of giving an order with made-up defaults.
        EXPECT_THROW(read(sql), std::invalid_argument) << sql.toStdString();
    }
}

} // namespace
} // namespace zavod

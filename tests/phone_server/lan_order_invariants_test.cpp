/*
 * Drives the phone API and the till's order store with a repeatable random mix of operations on
 * the same tables, and checks the stored orders as it goes. Each step takes a snapshot, then runs
 * one of three things: two phones racing to open a free table, one till operation, or one phone
 * call. The random helpers build an operation together with the rise in the order's revision it
 * should cause, and the test compares the stored revision with that. All draws come from one
 * generator, so their order decides the whole run.
 */
#include "core/errors.h"
#include "lan_api_fixture.h"
#include "phone_server/lan_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::ApiReply;
using test::await;
using test::Phone;

constexpr int kTables = 6;
constexpr int kSteps = 160;

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Two waiter phones over HTTP and the till's own store racing on the same tables with a fixed
// seed, refused calls included; after each step what must always hold of the stored orders and
// of the replies.
class LanOrderInvariantsTest : public test::LanApiTest {
protected:
    void SetUp() override
    {
        LanApiTest::SetUp();
        phones = {signIn(u"sara"_s, u"Sara"_s, allPermissions()),
            signIn(u"omar"_s, u"Omar"_s, allBut({WaiterPermission::viewAllTables}))};
        cola = addProduct(u"Cola"_s, 150);
        latte = addProduct(u"Latte"_s, 1200);
        large = addVariant(latte, u"Large"_s, 1500);
        oat = addAddonGroup(latte, u"Milk"_s, {{u"Oat"_s, 150}}).at(0);
        for (int i = 0; i < kTables; ++i) {
            tableIds << addTable(u"T"_s + QString::number(i + 1), i).id;
        }
        takeaway = takeawayAtTill().id;
    }

    // Gives 0 to n - 1; n must be above zero, so callers check for empty lists first. A plain
    // remainder of std::mt19937 gives the same numbers with every standard library, which
    // std::uniform_int_distribution does not promise.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    QString randomTable() { return tableIds.at(pick(kTables)); }
    // Mostly an open table order; sometimes a closed one, the takeaway order or none at all.
    QString randomOrderId()
    {
        if (chance(4)) {
            return chance(50) ? takeaway : u"no-such-order"_s;
        }
        // Sorted by rowid, so that a draw picks the same order in each run whatever the ids look
        // like. A billed order still counts as open.
        const ValueRows open = rows(u"SELECT id FROM orders WHERE order_type = 'dine_in' AND status IN "
                                    u"('open', 'bill_requested', 'billed') ORDER BY rowid"_s);
        // The draw comes before the emptiness check, so it is used up whether or not there are
        // open orders. Of the 96% of calls that get here, a tenth choose among all orders, closed
        // ones and the takeaway included.
        const ValueRows all
            = chance(10) || open.isEmpty() ? rows(u"SELECT id FROM orders ORDER BY rowid"_s) : open;
        return all.isEmpty() ? u"no-such-order"_s
                             : all.at(pick(static_cast<int>(all.size()))).value(u"id"_s).toString();
    }
    QString randomItemId(const QString& orderId)
    {
        const ValueRows items
            = rows(u"SELECT id FROM order_items WHERE order_id = ? ORDER BY rowid"_s, {orderId});
        // An order without lines, or an id that matches no order, ends here before pick() could be
        // called with zero. With lines present, 5% of calls still ask for a missing one.
        if (items.isEmpty() || chance(5)) {
            return u"no-such-line"_s;
        }
        return items.at(pick(static_cast<int>(items.size()))).value(u"id"_s).toString();
    }
    std::optional<qint64> revisionOf(const QString& orderId)
    {
        const ValueRows found = rows(u"SELECT revision FROM orders WHERE id = ?"_s, {orderId});
        return found.isEmpty() ? std::nullopt
                               : std::optional(found.value(0).value(u"revision"_s).toLongLong());
    }
    QString tableOf(const QString& orderId)
    {
        return rows(u"SELECT table_id FROM orders WHERE id = ?"_s, {orderId})
            .value(0)
            .value(u"table_id"_s)
            .toString();
    }

    Json randomLine()
    {
        Json body;
        // About 3% of lines name no product from SetUp(). The rest split evenly: 48.5% are a large
        // latte, half of those with oat milk, and 48.5% a cola.
        if (chance(3)) {
            body["productId"] = chance(50) ? "gone" : "";
        } else if (chance(50)) {
            body["productId"] = latte.toStdString();
            body["variantId"] = large.toStdString();
            if (chance(50)) {
                body["addonIds"] = {oat.toStdString()};
            }
        } else {
            body["productId"] = cola.toStdString();
        }
        if (chance(60)) {
            // Mixes integers, a fraction, a whole number written as a float, zero and a string, so
            // the type of qty is tried as well as its size. The other 40% of lines carry no qty.
            const Json quantities[] = {1, 2, 0.5, 3.0, 0, "2", 10000};
            body["qty"] = quantities[pick(7)];
        }
        if (chance(20)) {
            body["notes"] = "no ice";
        }
        return body;
    }

    // One phone call: its method, path and body, and the row updates it makes when it succeeds.
    struct Call {
        QByteArray method;
        QByteArray path;
        Json body;
        QString orderId;
        // How far orders.revision should rise on success: 1 for a change, 0 for a GET or a move to
        // the table the order is already on.
        int updates = 1;
    };
    Call randomCall()
    {
        const QString orderId = randomOrderId();
        const QByteArray order = "/api/v1/orders/" + utf8(orderId);
        switch (pick(11)) {
        case 0:
            // No orderId is given, since the order does not exist yet; revisionOf() then finds
            // nothing and the revision check is skipped.
            return {"POST", "/api/v1/tables/" + utf8(chance(5) ? u"nope"_s : randomTable()) + "/open",
                chance(30) ? Json({{"guests", chance(20) ? Json(2.5) : Json(2)}}) : Json(), {}, 1};
        case 1:
        case 2:
            return {"POST", order + "/items", randomLine(), orderId, 1};
        case 3: {
            // With no qty in 20% of cases and no notes in 60%, about 12% of these calls pass a
            // null body.
            Json body;
            if (chance(80)) {
                const Json quantities[] = {1, 2.5, 4, 0, 10000, 1e300, "3"};
                body["qty"] = quantities[pick(7)];
            }
            if (chance(40)) {
                body["notes"] = chance(50) ? Json("") : Json("hot");
            }
            return {"PATCH", order + "/items/" + utf8(randomItemId(orderId)), body, orderId, 1};
        }
        case 4:
            return {"DELETE", order + "/items/" + utf8(randomItemId(orderId)), {}, orderId, 1};
        case 5: {
            Json body{{"guests", pick(6)}};
            if (chance(30)) {
                body["notes"] = chance(50) ? Json(nullptr) : Json("birthday");
            }
            if (chance(10)) {
                body["guests"] = 1e12;
            }
            return {"PATCH", order, body, orderId, 1};
        }
        case 6:
            return {"POST", order + "/request-bill", {}, orderId, 1};
        case 7: {
            const QString target = randomTable();
            // The current table is read before the call is sent. Afterwards a moved order would
            // already be on the target, and the expected rise would come out as 0.
            return {"POST", order + "/transfer",
                chance(5) ? Json() : Json({{"tableId", target.toStdString()}}), orderId,
                target == tableOf(orderId) ? 0 : 1};
        }
        case 8:
            return {"POST", order + "/assign-me", {}, orderId, 1};
        case 9:
            return {"POST", order + "/cancel", {}, orderId, 1};
        default:
            return {"GET", order, {}, orderId, 0};
        }
    }

    // One operation of the till's store, or nothing to do.
    std::function<QCoro::Task<>()> randomTillStep(QString& orderId, int& updates)
    {
        // orderId and updates are outputs: the caller needs them to read the revision before the
        // step runs and to check it afterwards. Nothing is changed yet; the operation starts when
        // the returned function is called.
        const Actor till = currentActor();
        orderId = randomOrderId();
        updates = 1;
        switch (pick(6)) {
        case 0: {
            // With no order to follow, a successful opening is checked only for doubled tables and
            // is not counted as a success.
            orderId.clear();
            const QString table = randomTable();
            return [this, till, table]() -> QCoro::Task<> { co_await orders.openTableOrder(till, table); };
        }
        case 1: {
            ProductLineRequest line;
            line.productId = cola;
            line.qty = chance(10) ? 0 : 1 + pick(3);
            const QString id = orderId;
            return
                [this, till, id, line]() -> QCoro::Task<> { co_await orders.addProductItem(id, till, line); };
        }
        case 2: {
            const QString id = orderId;
            const QString item = randomItemId(id);
            return [this, till, id, item]() -> QCoro::Task<> { co_await orders.removeItem(id, item, till); };
        }
        case 3: {
            const QString id = orderId;
            return [this, till, id]() -> QCoro::Task<> { co_await orders.markBillPrinted(id, till); };
        }
        case 4: {
            const QString id = orderId;
            const QString target = randomTable();
            updates = target == tableOf(id) ? 0 : 1;
            return [this, till, id, target]() -> QCoro::Task<> {
                co_await orders.transferOrder(id, target, till);
            };
        }
        default: {
            const QString id = orderId;
            return [this, till, id]() -> QCoro::Task<> {
                co_await orders.cancelOrder(id, till, u"Till"_s, false);
            };
        }
        }
    }

    void expectOneOpenOrderPerTable(const std::string& label)
    {
        // GROUP BY would put all rows with a null table_id in one group, so without the first
        // condition several orders without a table would look like a doubled table.
        const ValueRows doubled
            = rows(u"SELECT table_id FROM orders WHERE table_id IS NOT NULL AND status IN "
                   u"('open', 'bill_requested', 'billed') GROUP BY table_id HAVING COUNT(*) > 1"_s);
        EXPECT_TRUE(doubled.isEmpty()) << label;
    }

    // Both phones open the same free table at once.
    void openTogether(const QString& tableId, const std::string& label)
    {
        test::RawClient first(port);
        test::RawClient second(port);
        const QByteArray path = "/api/v1/tables/" + utf8(tableId) + "/open";
        // Both requests are sent before either reply is read, so neither phone waits for the
        // other's result. Either may win, hence the sorted comparison of the statuses below.
        first.send(
            test::rawRequest("POST", path, {}, "authorization: Bearer " + utf8(phones[0].token) + "\r\n"));
        second.send(
            test::rawRequest("POST", path, {}, "authorization: Bearer " + utf8(phones[1].token) + "\r\n"));
        const std::optional<test::RawReply> a = first.reply();
        const std::optional<test::RawReply> b = second.reply();
        ASSERT_TRUE(a && b) << label;
        EXPECT_EQ(std::min(a->status, b->status), 201) << label;
        EXPECT_EQ(std::max(a->status, b->status), 409) << label;
        const test::RawReply& refused = a->status == 409 ? *a : *b;
        EXPECT_TRUE(refused.body.contains("TABLE_OCCUPIED")) << label;
    }

    // The fixed seed repeats the same draws in each run. Adding, removing or moving a draw shifts
    // the later ones, which changes the steps and the counts checked at the end of the test.
    std::mt19937 random{20260317};
    std::vector<Phone> phones;
    QStringList tableIds;
    QString cola;
    QString latte;
    QString large;
    QString oat;
    QString takeaway;
};

TEST_F(LanOrderInvariantsTest, PhonesAndTheTillKeepTheOrdersWhole)
{
    int successes = 0;
    int refusals = 0;
    int together = 0;
    for (int step = 0; step < kSteps; ++step) {
        deliverEvents();
        const auto before = snapshot();
        // Roughly 8% of steps race the phones, 23% (a quarter of the rest) run the till and 69%
        // make a phone call. With no free table the race falls through to the other two.
        if (chance(8)) {
            const ValueRows free
                = rows(u"SELECT t.id FROM cafe_tables t WHERE NOT EXISTS (SELECT 1 FROM orders o "
                       u"WHERE o.table_id = t.id AND o.status IN ('open', 'bill_requested', "
                       u"'billed')) ORDER BY t.position"_s);
            if (!free.isEmpty()) {
                openTogether(
                    free.value(0).value(u"id"_s).toString(), "together at step " + std::to_string(step));
                ++together;
                expectOneOpenOrderPerTable("together at step " + std::to_string(step));
                continue;
            }
        }
        if (chance(25)) {
            QString orderId;
            int updates = 1;
            // Kept in a variable until await() returns: the coroutine reads its captures from this
            // function object, which must outlive it.
            const auto run = randomTillStep(orderId, updates);
            const std::optional<qint64> revision = revisionOf(orderId);
            const std::string label = "till step " + std::to_string(step);
            bool refused = false;
            try {
                await(run());
            } catch (const AppException&) {
                refused = true;
            }
            deliverEvents();
            if (refused) {
                ++refusals;
                EXPECT_EQ(snapshot(), before) << label;
            } else if (revision) {
                ++successes;
                EXPECT_EQ(revisionOf(orderId), *revision + updates) << label;
            }
            expectOneOpenOrderPerTable(label);
            continue;
        }
        const Phone& phone = phones[static_cast<size_t>(pick(2))];
        const Call call = randomCall();
        const std::optional<qint64> revision = revisionOf(call.orderId);
        const ApiReply reply = as(phone, call.method, call.path, call.body);
        const std::string label = "step " + std::to_string(step) + " " + phone.waiter.username.toStdString()
            + " " + call.method.toStdString() + " " + call.path.toStdString() + " " + call.body.dump()
            + " -> " + reply.raw.body.left(200).toStdString();
        ASSERT_GT(reply.status, 0) << label;
        deliverEvents();
        if (reply.status >= 400) {
            ++refusals;
            EXPECT_EQ(snapshot(), before) << label;
            EXPECT_TRUE(reply.body.contains("error")) << label;
        } else {
            ++successes;
            if (reply.body.contains("order")) {
                const QString id = QString::fromStdString(reply.body["order"]["id"].get<std::string>());
                const std::optional<Order> fresh = storedOrder(id);
                ASSERT_TRUE(fresh) << label;
                EXPECT_EQ(reply.body["order"], orderJson(*fresh)) << label;
                // Random ids include the takeaway order, so this fails if a phone is ever given
                // it.
                EXPECT_EQ(reply.body["order"]["orderType"], "dine_in") << label;
            }
            if (revision) {
                EXPECT_EQ(revisionOf(call.orderId), *revision + call.updates) << label;
            }
            if (call.method == "GET") {
                EXPECT_EQ(snapshot(), before) << label;
            }
        }
        expectOneOpenOrderPerTable(label);
        // A failed ASSERT in a helper only leaves that helper, so the loop checks here and stops
        // instead of piling up follow-on failures.
        if (HasFatalFailure()) {
            return;
        }
    }
    // The run went through both sides of every kind of call.
    EXPECT_GT(successes, kSteps / 4);
    EXPECT_GT(refusals, kSteps / 8);
    EXPECT_GT(together, 2);
}

} // namespace
} // namespace zavod

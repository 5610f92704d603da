#pragma once

#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "data/database_service.h"
#include "lan_session_fixture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zavod::test {

// A signed-in waiter phone.
struct Phone {
    Waiter waiter;
    QString token;
};

// The phone server with the real API over a café: tables and orders through their stores,
// menu rows written straight into their tables, waiters signed in over HTTP.
class LanApiTest : public LanSessionTest {
public:
    void SetUp() override;
    void TearDown() override;

    static WaiterPermissions allPermissions();
    // Every permission but those given.
    static WaiterPermissions allBut(const WaiterPermissions& left);

    // A waiter with that full name, signed in with his password.
    Phone signIn(const QString& username, const QString& fullName, const WaiterPermissions& permissions);
    // A caller-ID phone's token.
    QString pairCaller();

    QString addCategory(const QString& name, bool active = true);
    struct ProductSpec {
        QString name;
        qint64 price = 100;
        bool active = true;
        std::optional<QString> categoryId = {};
        std::optional<QString> imagePath = {};
        std::optional<QString> barcode = {};
        std::optional<QString> id = {};
    };
    QString addProduct(const ProductSpec& spec);
    QString addProduct(const QString& name, qint64 price)
    {
        return addProduct(ProductSpec{.name = name, .price = price});
    }
    // An option of the product with its values, after its other options.
    void addOption(const QString& productId, const QString& name, const QStringList& values);
    // A variant with one option value; the product then has variants.
    QString addVariant(const QString& productId, const QString& name, qint64 price, bool active = true);
    // A group linked to the product after its other groups; returns the add-on ids in order.
    QStringList addAddonGroup(const QString& productId, const QString& name,
        const QList<std::pair<QString, qint64>>& addons, bool active = true);
    void setAddonActive(const QString& addonId, bool active);

    CafeTable addTable(const QString& name, int position = 0, const std::optional<QString>& area = {});
    // A dine-in order opened at the till, with one line of each product given.
    Order openAtTill(const CafeTable& table, const QStringList& productIds = {});
    // A takeaway order from the till.
    Order takeawayAtTill();
    // The order as the store reads it now.
    std::optional<Order> storedOrder(const QString& id);

    // The request with the phone's token.
    ApiReply as(const Phone& phone, const QByteArray& method, const QByteArray& path,
        const nlohmann::ordered_json& body = {}, const QByteArray& extraHeaders = {});

    // Every order and line row, the audit count and the events: what a refused call leaves.
    struct Snapshot {
        ValueRows orders;
        ValueRows items;
        int audits = 0;
        qsizetype events = 0;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot();
    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    // Runs a statement on the program's connection, as a change outside the stores would.
    void exec(const QString& sql);

    CafeTableRepository tables;
    OrderRepository orders;
};

// The keys of a JSON object in the order they came on the wire.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object);

// The 26 keys of an order, the 16 of a line, the 7 of a table with the 13 of its order summary,
// and the 9 of a menu product.
const std::vector<std::string>& orderKeys();
const std::vector<std::string>& orderItemKeys();
const std::vector<std::string>& tableKeys();
const std::vector<std::string>& tableOrderKeys();
const std::vector<std::string>& productKeys();

// The statements SQLite runs while tracing is on, as written (parameters unbound).
class StatementLog {
public:
    void start()
    {
        std::lock_guard lock(mutex());
        texts().clear();
        await(DatabaseService::instance().run([](Connection& c) {
            sqlite3_trace_v2(c.raw().getHandle(), SQLITE_TRACE_STMT, collect, nullptr);
        }));
    }
    std::vector<std::string> stop()
    {
        await(DatabaseService::instance().run(
            [](Connection& c) { sqlite3_trace_v2(c.raw().getHandle(), 0, nullptr, nullptr); }));
        std::lock_guard lock(mutex());
        return texts();
    }

private:
    static int collect(unsigned, void*, void*, void* sql)
    {
        std::lock_guard lock(mutex());
        texts().emplace_back(static_cast<const char*>(sql));
        return 0;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }
};

} // namespace zavod::test
